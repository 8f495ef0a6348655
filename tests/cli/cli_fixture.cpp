// What the tests of `vrx` share.
#include "tests/cli/cli_fixture.h"

#include <stdexcept>

#include "container/layout.h"
#include "platform/text/cp1250.h"
#include "tests/support/disk_builders.h"

namespace cli_test {

using namespace testing_support;

// The single source of these images: the constructor writes them to the files and Disk puts them
// into slots, so a container after an import can be compared byte for byte.
Bytes ImageOf(char letter) {
  switch (letter) {
    case 'X':
      return MakeSdosImage("XENON", 80, 10, true);
    case 'Y':
      return MakeSdosImage("YTTRIUM", 80, 9, false);
    case 'Z':
      return MakeSdosImage("ZINC", 40, 10, true);
  }
  throw std::invalid_argument("no image file for this letter");
}

Bytes Disk(char letter) {
  switch (letter) {
    case 'A':
      // The label is converted because this source holds it in UTF-8 and the slot header in
      // Windows-1250.
      return MakeSlot(MakeSlotHeader(text::Cp1250("Žluťoučký kůň"), '1'),
                      MakeSdosImage("ALPHA", 80, 9, true));
    case 'B':
      return MakeSlot(MakeSlotHeader("not a disk", '2'), Pattern(vrx::kDataSize, 2));
    case 'C':
      return MakeSlot(MakeSlotHeader("say \"hi\" \\ bye", '3'), MakeFat12Image("DOSDISK"));
    case 'D':
      return MakeSlot(MakeSlotHeader("Delta", '4'), MakeSdosImage("DELTA", 40, 9, false));
    case 'X':
      // The stamped name must equal the label ImageOf gives the same letter; change both together.
      return MakeSlot(MakeStampedHeader("XENON"), ImageOf('X'));
    case 'Y':
      return MakeSlot(MakeStampedHeader("YTTRIUM"), ImageOf('Y'));
    case 'Z':
      return MakeSlot(MakeStampedHeader("ZINC"), ImageOf('Z'));
    case '_':
      return MakeBlankSlot();
  }
  throw std::invalid_argument("no disk for this letter");
}

Bytes Disks(std::string_view letters) {
  return testing_support::OfLetters(letters, Disk);
}

// Relies on dir_ being declared before both paths, as members are initialized in that order. copy_
// is only a path: no file is made there.
VrxTest::VrxTest() : container_(dir_ / "disky.vrx"), copy_(dir_ / "disky.vrx.new") {
  WriteBytes(container_, Disks("ABCD"));
  WriteBytes(dir_ / "x.d80", ImageOf('X'));
  WriteBytes(dir_ / "y.d80", ImageOf('Y'));
  WriteBytes(dir_ / "z.d80", ImageOf('Z'));
}

Outcome VrxTest::Run(const std::vector<std::string>& words) const {
  std::vector<std::string> arguments;
  for (const std::string& word : words) {
    if (word == "@") {
      arguments.push_back(container_.string());
    } else if (word.ends_with(".d80")) {
      // A full path ending in ".d80" passes through unchanged, since joining an absolute path to a
      // folder yields the absolute path.
      arguments.push_back(InFolder(word));
    } else {
      arguments.push_back(word);
    }
  }
  return RunVrx(arguments);
}

std::string VrxTest::WithFolder(std::string text) const {
  const std::string token = "<dir>/";
  // Each search starts again at the beginning, so the folder's path must not itself contain the
  // token, or the loop would not end.
  for (std::size_t at; (at = text.find(token)) != std::string::npos;) {
    text.replace(at, token.size(), (dir_.Path() / "").string());
  }
  return text;
}

}  // namespace cli_test
