// The file dialogs and the input prompt, as requests to the modal seam.
#include "platform/vcl/dialogs.h"

#include <string_view>

#include "platform/vcl/forms.h"

namespace vcl {
namespace {

// Turns the dialogs' and the prompt's byte strings into wide-text requests, passes them to the
// modal seam and takes back an optional answer. Both Execute methods share Run and differ only in
// its save flag; without an answer, FileName or Value stays as it was. FileFilters cuts the filter
// text with Split, which keeps empty parts so that descriptions and masks stay paired by position.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<FileFilter> FileFilters(const AnsiString& filter) {
  const std::vector<std::string_view> parts = Split(filter, '|');
  std::vector<FileFilter> filters;
  // Takes the parts two at a time: "Text|*.txt|All" has three, so i = 0 gives one choice and i = 2
  // fails the test, 3 < 3. An empty filter splits into one empty part and gives no choice.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter choice{ToWide(AnsiString(parts[i])), {}};
    for (const std::string_view mask : Split(parts[i + 1], ';')) {
      // Blank masks are dropped, as after a trailing semicolon, so a choice may end up with no
      // masks.
      if (!Trimmed(mask).empty()) choice.masks.push_back(ToWide(AnsiString(Trimmed(mask))));
    }
    filters.push_back(std::move(choice));
  }
  return filters;
}

TOpenDialog::TOpenDialog(TForm* owner) : TComponent(owner), owner_(owner) {}

bool TOpenDialog::Execute() {
  return Run(false);
}

bool TSaveDialog::Execute() {
  return Run(true);
}

bool TOpenDialog::Run(bool save) {
  FileDialogRequest request;
  request.save = save;
  request.initialDir = ToWide(InitialDir);
  request.fileName = ToWide(FileName);
  request.filters = FileFilters(Filter);
  request.defaultSuffix = ToWide(DefaultExt);
  request.fileMustExist = Options.contains(ofFileMustExist);
  request.overwritePrompt = Options.contains(ofOverwritePrompt);
  request.showHidden = Options.contains(ofForceShowHidden);
  const std::optional<WideString> chosen = Modal().FileDialog(request);
  if (!chosen) return false;
  FileName = PathFromWide(*chosen);  // throws before FileName changes
  return true;
}

// The value is text, not a path: a character outside the code page becomes '?', which the
// number conversion then refuses with the text shown.
bool InputQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& Value) {
  InputRequest request;
  request.caption = ToWide(ACaption);
  request.prompt = ToWide(APrompt);
  request.value = ToWide(Value);
  request.maxLength = 255;
  const std::optional<WideString> answer = Modal().InputQuery(request);
  if (!answer) return false;
  Value = FromWideLossy(*answer);
  return true;
}

}  // namespace vcl
