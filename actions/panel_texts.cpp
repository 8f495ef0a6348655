// The main window's panel texts.
#include "actions/panel_texts.h"

#include "container/layout.h"

namespace actions {

std::string Grouped(int number) {
  // Widened before the sign is dropped, since the negative of the smallest int does not fit an
  // int.
  std::string digits = std::to_string(number < 0 ? -static_cast<long long>(number) : number);
  // Goes from the right, so that a comma put in never shifts the places still to come: 1234567
  // becomes 1234,567 at 4, then 1,234,567 at 1. Stopping above 0 keeps 400 from getting a leading
  // comma.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return number < 0 ? '-' + digits : digits;
}

std::string ReadingText(int done, int total) {
  std::string text = "Reading the container: " + Grouped(done);
  if (total > 0) text += " of " + Grouped(total);
  return text + " disks";
}

std::string CountsText(int disks, bool importMeansRewrite) {
  // With room for 4954 disks, 4953 of them read "4,953 disks, 1 free slot".
  const int free = vrx::kMaxDisks - disks;
  std::string text = Grouped(disks) + (disks == 1 ? " disk, " : " disks, ") + Grouped(free) +
                     (free == 1 ? " free slot" : " free slots");
  if (importMeansRewrite) text += "; Import means rewrite";
  return text;
}

std::string NoDiskText(int position) {
  return "no disk at " + std::to_string(position);
}

std::string AppendedText(int position) {
  return "appended at " + std::to_string(position);
}

std::string PanelText(const std::string& note, const std::string& counts) {
  return note.empty() ? counts : note + " \u2014 " + counts;
}

std::string BatchText(int imported, int files, const std::vector<std::string>& unsignedNames) {
  std::string text = Grouped(imported) + " of " + Grouped(files) +
                     (files == 1 ? " file imported" : " files imported");
  // The first name brings the heading with it and later ones a comma, so an empty list adds
  // nothing. Names are joined as they come, already in Windows-1250; the words around them are
  // plain ASCII, which is the same there.
  for (std::size_t i = 0; i < unsignedNames.size(); ++i) {
    text += (i == 0 ? "; no disk signature: " : ", ") + unsignedNames[i];
  }
  return text;
}

}  // namespace actions
