// The fixture of the import and drop tests.
#include "tests/window/import_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text/cp1250.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/file_drop.h"

namespace import_testing {

using namespace testing_support;

// Builds virtual disks, image files and drops for the import tests, and reads back what the window
// did with them. The free functions make slots, each a header joined to an image. OpenDisks keeps
// the joined slots in `input` and opens them as `container`; tests then act on the form and
// compare ContainerNow with slices of `input`. Dialog requests gather in `modal`, which OpenDisks
// clears last, so Rewrites and Boxes count from there.
Bytes RecognisedDisk(int index) {
  const std::string name = "DISK " + std::to_string(index);
  return MakeSlot(MakeSlotHeader(name, '1'), MakeSdosImage(name, 40 + index, 9, index % 2 == 0));
}

Bytes UnknownDisk(int index) {
  Bytes image = Pattern(vrx::kDataSize, 700 + static_cast<std::uint32_t>(index));
  // Keep both signatures out of the boot sector, whatever the pattern holds.
  std::fill_n(image.begin() + 54, 8, std::uint8_t{0});
  std::fill_n(image.begin() + 204, 4, std::uint8_t{0});
  return MakeSlot(MakeSlotHeader("JUNK", '1'), image);
}

Bytes SdosImage(const std::string& name, int tracks, int sectors) {
  return MakeSdosImage(name, tracks, sectors, true);
}

// The name is passed separately because an image need not carry one: a FAT12 image is expected
// with an empty name.
Bytes ImportedSlot(const Bytes& image, const std::string& visibleName) {
  return MakeSlot(MakeStampedHeader(visibleName), image);
}

std::vector<vcl::ScriptedRequest::Kind> KindsOf(const std::vector<vcl::ScriptedRequest>& requests) {
  std::vector<vcl::ScriptedRequest::Kind> kinds;
  for (const auto& request : requests) kinds.push_back(request.kind);
  return kinds;
}

// Throws rather than returning altered text, so a test cannot compare against a path that was
// never representable.
std::string Cp1250Path(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  const std::string shown(utf8.begin(), utf8.end());
  const auto text = text::Utf8ToCp1250(shown);
  if (!text) throw std::logic_error("not representable in Windows-1250: " + shown);
  return *text;
}

::testing::AssertionResult SameContainer(const Bytes& actual, const Bytes& expected) {
  // When one container is a prefix of the other, mismatch stops at the shorter one's end. Three
  // disks against four equal in the first three thus report virtual disk 3 at byte 0.
  const auto [a, e] = std::ranges::mismatch(actual, expected);
  if (a == actual.end() && e == expected.end()) return ::testing::AssertionSuccess();
  const auto at = static_cast<std::uint64_t>(a - actual.begin());
  return ::testing::AssertionFailure() << "lengths " << actual.size() << " and " << expected.size()
                                       << "; first difference in virtual disk "
                                       << at / vrx::kSlotSize << " at byte " << at % vrx::kSlotSize;
}

void ImportTest::OpenDisks(const std::vector<Bytes>& disks) {
  input.clear();
  for (const Bytes& slot : disks) Append(input, slot);
  container = OpenContainer(input);
  // A failed assertion leaves only this helper: the requests stay uncleared and the calling test
  // runs on.
  ASSERT_EQ(form->ListBox1->Items->Count(), static_cast<int>(disks.size()));
  modal.Clear();
}

// Cuts from `input`, not from the file, so after an insert at 2, Slot(2) is still the disk that
// was there before.
Bytes ImportTest::Slot(int i) const {
  return Slice(input, static_cast<std::size_t>(i) * vrx::kSlotSize, vrx::kSlotSize);
}

Bytes ImportTest::ContainerNow() const {
  return ReadBytes(container);
}

// With the system's own separators, as a dialog or a drop gives the path.
fs::path ImportTest::WriteImage(const std::string& relative, const Bytes& bytes) {
  const fs::path path = (dir / relative).make_preferred();
  fs::create_directories(path.parent_path());
  WriteBytes(path, bytes);
  return path;
}

bool ImportTest::Drop(const std::vector<fs::path>& files, const std::vector<std::string>& remote) {
  return vcl::testing::SimulateFileDrop(*form, files, remote);
}

bool ImportTest::DropFiles(const std::vector<fs::path>& paths) {
  return Drop(paths, {});
}

std::vector<std::string> ImportTest::DropList() const {
  std::vector<std::string> lines;
  for (int i = 0; i < form->ListBox3->Items->Count(); ++i)
    lines.push_back(form->ListBox3->Items->Strings(i));
  return lines;
}

std::size_t ImportTest::Rewrites() const {
  return modal.RequestsOf(vcl::ScriptedRequest::Kind::Progress).size();
}

std::vector<vcl::ScriptedRequest> ImportTest::Boxes() const {
  return modal.RequestsOf(vcl::ScriptedRequest::Kind::MessageBox);
}

// The checks are non-fatal, so one run reports each differing field. Flags are compared whole, so
// an extra bit fails too.
void ImportTest::ExpectLossQuestion(const vcl::ScriptedRequest& box, const char* text) {
  EXPECT_EQ(box.kind, vcl::ScriptedRequest::Kind::MessageBox);
  EXPECT_EQ(box.caption, U("Ztráta dat!"));
  EXPECT_EQ(box.text, U(text));
  EXPECT_EQ(box.flags, vcl::MB_ICONWARNING | vcl::MB_YESNOCANCEL);
}

}  // namespace import_testing
