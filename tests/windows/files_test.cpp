// The file calls on Windows: wide names, offsets past 4 GiB, what opens as what, sparse copies,
// the lock of two changers, the rename over a file that is open, writing a file where it stands,
// scratch files and removing a name.
#include "platform/files/files.h"

#include "tests/support/windows_api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/same_bytes.h"
#include "tests/support/system_files.h"
#include "tests/support/table_rows.h"
#include "tests/windows/held_open.h"

namespace {

namespace fs = std::filesystem;
using windows_test::HeldOpen;
using namespace testing_support;
using rewrite_test::Cat;
using rewrite_test::ReadAt;

std::optional<Bytes> ReadWhole(const fs::path& path) {
  std::optional<files::InputFile> in = files::InputFile::Open(path);
  if (!in) return std::nullopt;
  Bytes bytes(static_cast<std::size_t>(in->Size()));
  const auto got = in->ReadAt(0, bytes);
  if (!got || *got != bytes.size()) return std::nullopt;
  return bytes;
}

bool WriteNew(const fs::path& path, const Bytes& bytes) {
  std::optional<files::OutputFile> out = files::CreateNew(path);
  return out && out->Write(bytes) && out->Finish();
}

// A fresh copy with `bytes`, renamed over `target`.
files::RenameStatus Replace(const fs::path& target, const Bytes& bytes) {
  fs::path copy = target;
  copy += ".new";
  files::Creation created = files::CreateCopy(copy);
  if (created.status != files::CreateStatus::kCreated) return files::RenameStatus::kFailed;
  if (!created.file->Write(bytes) || !created.file->Sync()) return files::RenameStatus::kFailed;
  return created.file->RenameOver(target);
}

// Names that no ANSI code page holds all of: only the wide calls reach such a file.
struct WideNameCase {
  const char* name;
  const char8_t* fileName;
};
using testing_support::PrintTo;

const WideNameCase kWideNames[] = {
    {"Czech", u8"Hry čřžůň.d80"},
    {"CzechAndCyrillic", u8"Дискета čřž.vrx"},
    {"OutsideTheBasicPlane", u8"hra \U0001F600.img"},
};

class WideNames : public ::testing::TestWithParam<WideNameCase> {};

TEST_P(WideNames, WrittenReadAndReplaced) {
  const TempDir dir;
  const fs::path path = dir.Path() / fs::path(GetParam().fileName);
  const Bytes bytes = Pattern(70'000, 4);
  ASSERT_TRUE(WriteNew(path, bytes));
  EXPECT_EQ(ReadWhole(path), bytes);
  EXPECT_EQ(files::KindOf(path), files::PathKind::kFile);

  const Bytes replacement = Pattern(1'000, 5);
  EXPECT_EQ(Replace(path, replacement), files::RenameStatus::kRenamed);
  EXPECT_EQ(ReadWhole(path), replacement);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Names, WideNames, ::testing::ValuesIn(kWideNames), RowName());

// The path every call is given reads as Windows' own programs read it: made absolute, '/' as
// '\\', "." and ".." taken out, trailing dots and blanks of the last name dropped, a drive
// alone as its current folder, a device's name as the device; and in the "\\?\" form, which
// reaches past MAX_PATH on every Windows.
struct SystemPathCase {
  const char* name;
  std::wstring given;
  std::wstring read;  // "<here>" is the current folder, without its last '\\'
};

const SystemPathCase kSystemPaths[] = {
    {"Relative", L"a/b\\c.txt", L"\\\\?\\<here>\\a\\b\\c.txt"},
    {"DotsTakenOut", L"a\\.\\b\\..\\c", L"\\\\?\\<here>\\a\\c"},
    {"TrailingBlank", L"sp ", L"\\\\?\\<here>\\sp"},
    {"TrailingDotsAndBlanks", L"sp. .", L"\\\\?\\<here>\\sp"},
    {"Empty", L"", L"\\\\?\\<here>"},
    {"NullDevice", L"NUL", L"\\\\.\\NUL"},
    {"DeviceWithAnExtension", L"out\\com1.img", L"\\\\.\\com1"},
    {"LongFormAsItIs", L"\\\\?\\Z:\\x ", L"\\\\?\\Z:\\x "},
    {"Share", L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
};

class SystemPaths : public ::testing::TestWithParam<SystemPathCase> {};

TEST_P(SystemPaths, ReadAsWindowsReadsThem) {
  wchar_t here[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, here);
  ASSERT_GT(n, 0u);
  std::wstring folder(here, n);
  if (folder.ends_with(L'\\')) folder.pop_back();
  std::wstring expected = GetParam().read;
  if (const std::size_t at = expected.find(L"<here>"); at != std::wstring::npos) {
    expected.replace(at, 6, folder);
  }
  EXPECT_EQ(files::SystemPath(fs::path(GetParam().given)).wstring(), expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, SystemPaths, ::testing::ValuesIn(kSystemPaths), RowName());

// A drive alone is the current folder of that drive.
TEST(WindowsFiles, ADriveAloneIsItsCurrentFolder) {
  const fs::path here = fs::current_path();
  const std::wstring drive = here.root_name().wstring();
  EXPECT_EQ(files::KindOf(files::SystemPath(fs::path(drive))), files::PathKind::kFolder);
  EXPECT_TRUE(files::IdentityOf(files::SystemPath(fs::path(drive))) == files::IdentityOf(here));
}

// Files past MAX_PATH in all are made, found and told apart by their "\\?\" form.
TEST(WindowsFiles, SystemPathsReachPastMaxPath) {
  const TempDir dir;
  fs::path deep = files::SystemPath(dir.Path());
  for (int i = 0; i < 3; ++i) {
    deep /= std::wstring(100, static_cast<wchar_t>(L'a' + i));
    ASSERT_EQ(files::MakeFolder(deep), files::FolderStatus::kMade);
  }
  const fs::path file = deep / L"file.txt";
  ASSERT_GT(file.native().size(), static_cast<std::size_t>(MAX_PATH));
  files::Creation created = files::CreateExclusive(file);
  ASSERT_EQ(created.status, files::CreateStatus::kCreated);
  const std::optional<files::FileIdentity> made = created.file->Identity();
  ASSERT_TRUE(created.file->Write(Bytes{'x'}) && created.file->Close());
  EXPECT_EQ(files::CreateExclusive(file).status, files::CreateStatus::kTaken);
  const std::optional<files::NameFacts> facts = files::WhatStandsAt(file);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->kind, files::PathKind::kFile);
  EXPECT_TRUE(made && facts->identity == *made);
}

// What stands at a name: a read-only file says so (a rename will not replace it), a device's
// name is a device, and a name another case of a file's leads to that file.
TEST(WindowsFiles, WhatStandsAtAName) {
  const TempDir dir;
  WriteBytes(dir / "read-only.txt", Bytes{'r'});
  SetFileAttributesW((dir / "read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  const std::optional<files::NameFacts> readOnly = files::WhatStandsAt(dir / "read-only.txt");
  ASSERT_TRUE(readOnly.has_value());
  EXPECT_TRUE(readOnly->readOnly);
  SetFileAttributesW((dir / "read-only.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  const std::optional<files::NameFacts> null = files::WhatStandsAt(files::SystemPath(L"NUL"));
  ASSERT_TRUE(null.has_value());
  EXPECT_EQ(null->kind, files::PathKind::kDevice);
  EXPECT_FALSE(files::WhatStandsAt(dir / "missing").has_value());
  EXPECT_TRUE(files::IdentityOf(dir / "READ-ONLY.TXT") == files::IdentityOf(dir / "read-only.txt"))
      << "Windows' folders ignore case";
}

// Offsets are 64-bit through and through: bytes past 2^31 and 2^32 are where they were written.
TEST(WindowsFiles, ReadsPastFourGiB) {
  const TempDir dir;
  const fs::path path = dir / "big.bin";
  const std::uint64_t size = (5ULL << 30) + 123;
  MakeSparseFile(path, size);
  const Bytes low = Pattern(4'096, 1), high = Pattern(4'096, 2), tail = Pattern(100, 3);
  WriteAt(path, (1ULL << 31) - 2'000, low);
  WriteAt(path, (1ULL << 32) + 77, high);
  WriteAt(path, size - tail.size(), tail);

  std::optional<files::InputFile> in = files::InputFile::Open(path);
  ASSERT_TRUE(in.has_value());
  EXPECT_EQ(in->Size(), size);
  EXPECT_TRUE(in->Sparse());
  Bytes got(4'096);
  EXPECT_EQ(in->ReadAt((1ULL << 31) - 2'000, got), 4'096u);
  EXPECT_TRUE(SameBytes(got, low));
  EXPECT_EQ(in->ReadAt((1ULL << 32) + 77, got), 4'096u);
  EXPECT_TRUE(SameBytes(got, high));
  // A read across the end stops at it.
  EXPECT_EQ(in->ReadAt(size - tail.size(), got), tail.size());
  EXPECT_TRUE(SameBytes(Slice(got, 0, tail.size()), tail));
  EXPECT_EQ(in->ReadAt(size + 10, got), 0u);
}

// What opening a path would find, as the export decides by it.
TEST(WindowsFiles, KindOfWhatStandsAtAPath) {
  const TempDir dir;
  WriteBytes(dir / "file.d80", Pattern(10, 1));
  fs::create_directory(dir / "folder");
  const NamedPipe pipe(dir.Path());
  EXPECT_EQ(files::KindOf(dir / "file.d80"), files::PathKind::kFile);
  EXPECT_EQ(files::KindOf(dir / "folder"), files::PathKind::kFolder);
  EXPECT_EQ(files::KindOf(dir / "missing.d80"), files::PathKind::kNothing);
  EXPECT_EQ(files::KindOf(dir / "missing" / "disk.d80"), files::PathKind::kNothing);
  EXPECT_EQ(files::KindOf(NullDevice()), files::PathKind::kDevice);
  EXPECT_EQ(files::KindOf(pipe.Path()), files::PathKind::kDevice);
  // Nothing of these opens as a container.
  for (const fs::path& path : {dir / "folder", NullDevice(), pipe.Path()}) {
    SCOPED_TRACE(path.string());
    EXPECT_FALSE(files::InputFile::Open(path).has_value());
  }
}

// An export to NUL takes the bytes, and NUL is no file to remove afterwards.
TEST(WindowsFiles, DeviceTakesWritesAndStays) {
  std::optional<files::OutputFile> out = files::OpenDevice(NullDevice());
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->Write(Pattern(10'000, 1)));
  EXPECT_TRUE(out->Finish());
  EXPECT_EQ(files::KindOf(NullDevice()), files::PathKind::kDevice);
  const TempDir dir;
  WriteBytes(dir / "file.d80", Pattern(10, 1));
  EXPECT_FALSE(files::OpenDevice(dir / "file.d80").has_value()) << "a file is no device";
}

// A full device: writes fail for want of space, and say so.
TEST(WindowsFiles, FullDeviceSaysThereIsNoSpace) {
  const std::optional<fs::path> full = FullDevice();
  if (!full) GTEST_SKIP() << "no device here that is always full";
  std::optional<files::OutputFile> out = files::OpenDevice(*full);
  ASSERT_TRUE(out.has_value());
  EXPECT_FALSE(out->Write(Pattern(10'000, 1)));
  EXPECT_TRUE(out->OutOfSpace());
}

// The copy of a sparse container is sparse too: its holes stay holes, its bytes are the same.
TEST(WindowsFiles, CopyOfASparseFileKeepsItsHoles) {
  const TempDir dir;
  const fs::path source = dir / "disks.vrx";
  const fs::path copy = dir / "disks.vrx.new";
  const std::uint64_t size = 1ULL << 30;
  MakeSparseFile(source, size);
  const Bytes head = Pattern(vrx::kSlotSize, 1), end = Pattern(vrx::kSlotSize, 2);
  WriteAt(source, 0, head);
  WriteAt(source, size - end.size(), end);

  std::optional<files::InputFile> in = files::InputFile::Open(source);
  ASSERT_TRUE(in.has_value());
  files::Creation created = files::CreateCopy(copy);
  ASSERT_EQ(created.status, files::CreateStatus::kCreated);
  files::OutputFile& out = *created.file;
  ASSERT_EQ(out.CopyFrom(*in, 0, size), files::CopyStatus::kOk);
  ASSERT_TRUE(out.Write(head));  // a write after the copy lands behind it
  // A copy that ends in a hole still has its whole length.
  const std::uint64_t trailingHole = 5 * vrx::kSlotSize;
  ASSERT_EQ(out.CopyFrom(*in, vrx::kSlotSize, trailingHole), files::CopyStatus::kOk);
  ASSERT_TRUE(out.Finish());

  EXPECT_EQ(fs::file_size(copy), size + head.size() + trailingHole);
  Bytes got(vrx::kSlotSize);
  std::optional<files::InputFile> written = files::InputFile::Open(copy);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->ReadAt(0, got), got.size());
  EXPECT_TRUE(SameBytes(got, head));
  EXPECT_EQ(written->ReadAt(size - end.size(), got), got.size());
  EXPECT_TRUE(SameBytes(got, end));
  EXPECT_EQ(written->ReadAt(size, got), got.size());
  EXPECT_TRUE(SameBytes(got, head));
  for (const std::uint64_t hole : {size / 2, size + head.size() + trailingHole - got.size()}) {
    EXPECT_EQ(written->ReadAt(hole, got), got.size());
    EXPECT_TRUE(SameBytes(got, Bytes(got.size(), 0)));
  }
  EXPECT_LT(StoredBytes(copy), 64u << 20);
}

// A copy that meets the end of its source early says so, as when the container was shortened.
TEST(WindowsFiles, CopyOfAShortenedSourceSaysItEnded) {
  const TempDir dir;
  WriteBytes(dir / "short.bin", Pattern(1'000, 1));
  std::optional<files::InputFile> in = files::InputFile::Open(dir / "short.bin");
  ASSERT_TRUE(in.has_value());
  files::Creation created = files::CreateCopy(dir / "copy.bin");
  ASSERT_EQ(created.status, files::CreateStatus::kCreated);
  EXPECT_EQ(created.file->CopyFrom(*in, 0, 2'000), files::CopyStatus::kSourceEnded);
}

// ----- The lock of two changers -----

// The lock excludes other lockers, in this process as in others, and nobody's reads; it is
// taken through a handle opened for writing, so a read-only file cannot be locked at all.
TEST(WindowsFiles, LockExcludesOtherLockersButNoReader) {
  const TempDir dir;
  const fs::path path = dir / "disks.vrx";
  const Bytes bytes = Pattern(5'000, 1);
  WriteBytes(path, bytes);
  std::optional<files::InputFile> first = files::InputFile::Open(path);
  std::optional<files::InputFile> second = files::InputFile::Open(path);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(second->LockedElsewhere());
  ASSERT_EQ(first->TryLock(path), files::LockStatus::kLocked);
  EXPECT_EQ(second->TryLock(path), files::LockStatus::kHeld);
  EXPECT_TRUE(second->LockedElsewhere());
  EXPECT_EQ(ReadWhole(path), bytes);
  EXPECT_EQ(ReadBytes(path), bytes) << "the C run time reads it too";
  first.reset();  // the lock goes with the file
  EXPECT_EQ(second->TryLock(path), files::LockStatus::kLocked);
  second.reset();

  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  std::optional<files::InputFile> readOnly = files::InputFile::Open(path);
  ASSERT_TRUE(readOnly.has_value());
  EXPECT_EQ(readOnly->TryLock(path), files::LockStatus::kNotWritable);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ----- Creating a copy, and renaming it over a file -----

// Renamed over a target that this process holds open and locked, as a change holds its
// container: the target has the copy's bytes and attributes, and the lock has moved to the copy.
TEST(WindowsFiles, RenameOverAnOpenLockedTargetReplacesIt) {
  const TempDir dir;
  const fs::path target = dir / "disks.vrx";
  WriteBytes(target, Pattern(3'000, 1));
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), kept));
  std::optional<files::InputFile> container = files::InputFile::Open(target);
  ASSERT_TRUE(container.has_value());
  ASSERT_EQ(container->TryLock(target), files::LockStatus::kLocked);

  files::Creation created = files::CreateCopy(dir / "disks.vrx.new");
  ASSERT_EQ(created.status, files::CreateStatus::kCreated);
  const Bytes bytes = Pattern(2'000, 2);
  ASSERT_TRUE(created.file->Write(bytes));
  ASSERT_TRUE(created.file->Sync());
  ASSERT_EQ(created.file->TryLock(), files::LockStatus::kLocked);
  ASSERT_EQ(created.file->RenameOver(target), files::RenameStatus::kRenamed);

  EXPECT_EQ(ReadWhole(target), bytes);
  EXPECT_EQ(GetFileAttributesW(target.c_str()) & kept, kept);
  EXPECT_FALSE(fs::exists(dir / "disks.vrx.new"));
  std::optional<files::InputFile> next = files::InputFile::Open(target);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->TryLock(target), files::LockStatus::kHeld)
      << "the copy's lock holds the new file";
  EXPECT_EQ(container->TryLock(target), files::LockStatus::kHeld)
      << "the old file is no longer there";
  created.file.reset();
  EXPECT_EQ(next->TryLock(target), files::LockStatus::kLocked);
}

// Another program holds the target open and lets nobody remove it: the rename waits a moment,
// then fails, and both files stay as they were.
TEST(WindowsFiles, RenameOverATargetHeldByAnotherProgramFailsAndKeepsBoth) {
  const TempDir dir;
  const fs::path target = dir / "disks.vrx";
  const Bytes old = Pattern(3'000, 1);
  WriteBytes(target, old);
  const HeldOpen reader(target, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(reader.Held());
  EXPECT_EQ(Replace(target, Pattern(2'000, 2)), files::RenameStatus::kFailed);
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(ReadBytes(dir / "disks.vrx.new"), Pattern(2'000, 2)) << "a complete copy is kept";
}

// A read-only target is not replaced (Windows refuses, as the user asked it to).
TEST(WindowsFiles, RenameOverAReadOnlyTargetFails) {
  const TempDir dir;
  const fs::path target = dir / "disks.vrx";
  const Bytes old = Pattern(3'000, 1);
  WriteBytes(target, old);
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Replace(target, Pattern(2'000, 2)), files::RenameStatus::kFailed);
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(target), old);
}

// What stands at a copy's name: ours (a leftover copy, another name of some other file) is
// removed, never written through; a folder or what this user may not remove is left alone.
struct CopyNameCase {
  const char* name;
  std::function<void(const fs::path& copy, const fs::path& other)> make;
  files::CreateStatus status;
};

const CopyNameCase kCopyNames[] = {
    {"Nothing", [](const fs::path&, const fs::path&) {}, files::CreateStatus::kCreated},
    {"LeftoverCopy", [](const fs::path& copy, const fs::path&) { WriteBytes(copy, Bytes(99, 5)); },
     files::CreateStatus::kCreated},
    {"HiddenLeftoverCopy",
     [](const fs::path& copy, const fs::path&) {
       WriteBytes(copy, Bytes(99, 5));
       SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_HIDDEN);
     },
     files::CreateStatus::kCreated},
    {"HardLinkToAnotherFile",
     [](const fs::path& copy, const fs::path& other) { fs::create_hard_link(other, copy); },
     files::CreateStatus::kCreated},
    {"ReadOnlyFile",
     [](const fs::path& copy, const fs::path&) {
       WriteBytes(copy, Bytes(99, 5));
       SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_READONLY);
     },
     files::CreateStatus::kTaken},
    {"Folder", [](const fs::path& copy, const fs::path&) { fs::create_directory(copy); },
     files::CreateStatus::kTaken},
};

class CreateCopyAt : public ::testing::TestWithParam<CopyNameCase> {};

TEST_P(CreateCopyAt, WhatIsThereIsClearedWhenOursAndNeverWrittenThrough) {
  const TempDir dir;
  const fs::path copy = dir / "disks.vrx.new";
  const fs::path other = dir / "other.bin";
  const Bytes otherBytes = Pattern(5'000, 8);
  WriteBytes(other, otherBytes);
  GetParam().make(copy, other);

  files::Creation created = files::CreateCopy(copy);
  EXPECT_EQ(created.status, GetParam().status);
  if (created.file) {
    EXPECT_TRUE(created.file->Write(Pattern(10, 3)));
    created.file.reset();  // not kept: removed
    EXPECT_FALSE(fs::exists(copy));
  } else {
    EXPECT_TRUE(fs::exists(copy));
  }
  EXPECT_EQ(ReadBytes(other), otherBytes);
  SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateCopyAt, ::testing::ValuesIn(kCopyNames), RowName());

// A name longer than a folder holds (255 UTF-16 units) is told apart from other failures, so
// that the copy can take a shorter one.
TEST(WindowsFiles, NameTooLongIsSaid) {
  const TempDir dir;
  const fs::path tooLong = dir.Path() / std::wstring(256, L'k');
  EXPECT_EQ(files::CreateCopy(tooLong).status, files::CreateStatus::kNameTooLong);
  EXPECT_EQ(files::KindOf(tooLong), files::PathKind::kNameTooLong);
  EXPECT_EQ(files::CreateCopy(dir.Path() / std::wstring(255, L'k')).status,
            files::CreateStatus::kCreated);
}

TEST(WindowsFiles, MakeFolder) {
  const TempDir dir;
  WriteBytes(dir / "file", Bytes{1});
  EXPECT_EQ(files::MakeFolder(dir.Path() / u8"Hry řeší"), files::FolderStatus::kMade);
  EXPECT_EQ(files::MakeFolder(dir.Path() / u8"Hry řeší"), files::FolderStatus::kExisted);
  EXPECT_EQ(files::MakeFolder(dir / "file"), files::FolderStatus::kFailed);
  EXPECT_EQ(files::MakeFolder(dir / "missing" / "folder"), files::FolderStatus::kFailed);
  EXPECT_TRUE(fs::is_directory(dir.Path() / u8"Hry řeší"));
}

TEST(WindowsFiles, FreeSpaceAndLinksOfAPlainFolder) {
  const TempDir dir;
  const std::optional<std::uint64_t> free = files::FreeSpace(dir.Path());
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);
  EXPECT_EQ(files::ResolveLinks(dir / "disks.vrx"), dir / "disks.vrx") << "no link: as it is";
  EXPECT_TRUE(files::SyncFolder(dir.Path()));
}

// ----- Writing a file where it stands -----

// A container under a wide name written where it stands past 2^31 and 2^32, lengthened by the
// write and cut back by Resize; its stamp, refreshed, follows what was done to it.
TEST(WindowsFiles, InPlaceWritesAtSixtyFourBitOffsetsAndResizes) {
  const TempDir dir;
  const fs::path path = dir.Path() / fs::path(u8"Hry čřž.vrx");
  const Bytes start = Pattern(10'000, 1);
  WriteBytes(path, start);
  std::optional<files::InputFile> in = files::InputFile::Open(path);
  ASSERT_TRUE(in.has_value());
  const files::FileStamp opened = in->Stamp();
  EXPECT_EQ(opened, files::InputFile::Open(path)->Stamp()) << "one file, one stamp";
  std::optional<files::FileInPlace> out = files::FileInPlace::Open(*in, path);
  ASSERT_TRUE(out.has_value());

  const Bytes inside = Pattern(3'000, 2), low = Pattern(4'096, 3), high = Pattern(4'096, 4);
  const std::uint64_t highAt = (1ULL << 32) + 77;
  ASSERT_TRUE(out->WriteAt(500, inside));
  ASSERT_TRUE(out->WriteAt((1ULL << 31) - 2'000, low));
  ASSERT_TRUE(out->WriteAt(highAt, high));
  ASSERT_TRUE(out->WriteRepeatedAt(highAt + high.size(), 0xE5, 5'000));
  ASSERT_TRUE(out->WriteBack());
  ASSERT_TRUE(out->Sync());
  ASSERT_TRUE(in->Refresh());
  EXPECT_EQ(in->Size(), highAt + high.size() + 5'000);
  EXPECT_NE(in->Stamp(), opened);
  EXPECT_EQ(in->Stamp().inode, opened.inode) << "the same file, written where it stands";

  EXPECT_TRUE(SameBytes(ReadAt(path, 0, 10'000),
                        Cat({Slice(start, 0, 500), inside, Slice(start, 3'500, 6'500)})));
  EXPECT_TRUE(SameBytes(ReadAt(path, 10'000, 4'096), Bytes(4'096, 0)));
  EXPECT_TRUE(SameBytes(ReadAt(path, (1ULL << 31) - 2'000, 4'096), low));
  EXPECT_TRUE(SameBytes(ReadAt(path, highAt, 4'096), high));
  EXPECT_TRUE(SameBytes(ReadAt(path, highAt + high.size(), 6'000), Bytes(5'000, 0xE5)));

  ASSERT_TRUE(out->Resize(4'000));
  ASSERT_TRUE(out->Sync());
  ASSERT_TRUE(in->Refresh());
  EXPECT_EQ(in->Size(), 4'000u);
  EXPECT_EQ(fs::file_size(path), 4'000u);
  EXPECT_TRUE(SameBytes(ReadAt(path, 0, 5'000),
                        Cat({Slice(start, 0, 500), inside, Slice(start, 3'500, 500)})));
}

// The file cannot be written where it stands: read-only, held by another program that lets
// nobody write it, or its name leads to another file by now. Nothing opens, nothing is written.
struct UnwritableCase {
  const char* name;
  std::function<std::optional<HeldOpen>(const fs::path& path)> make;
};
const UnwritableCase kUnwritable[] = {
    {"ReadOnly",
     [](const fs::path& path) {
       SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
       return std::optional<HeldOpen>();
     }},
    {"HeldByAReaderWhoSharesNoWrites",
     [](const fs::path& path) {
       return std::optional<HeldOpen>(std::in_place, path, GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE);
     }},
    {"NameTakenByAnotherFile",
     [](const fs::path& path) {
       fs::path moved = path;
       moved += ".old";
       fs::rename(path, moved);
       WriteBytes(path, Pattern(2'000, 9));
       return std::optional<HeldOpen>();
     }},
};

class InPlaceRefused : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(InPlaceRefused, NothingOpensAndNothingIsWritten) {
  const TempDir dir;
  const fs::path path = dir / "disks.vrx";
  WriteBytes(path, Pattern(2'000, 1));
  std::optional<files::InputFile> in = files::InputFile::Open(path);
  ASSERT_TRUE(in.has_value());
  const Bytes before = Pattern(2'000, 1);
  std::optional<HeldOpen> held = GetParam().make(path);
  if (held) {
    ASSERT_TRUE(held->Held());
  }
  const Bytes there = ReadBytes(path);

  EXPECT_FALSE(files::FileInPlace::Open(*in, path).has_value());
  held.reset();
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(path), there);
  Bytes opened(2'000);
  EXPECT_EQ(in->ReadAt(0, opened), 2'000u);
  EXPECT_EQ(opened, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, InPlaceRefused, ::testing::ValuesIn(kUnwritable), RowName());

// ----- Scratch files, new files, removing a name -----

std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Shared with nobody while it lives, and gone with the object, past 4 GiB of appends or not.
TEST(WindowsFiles, ScratchFileKeepsItsBytesForItselfAndGoes) {
  const TempDir dir;
  const fs::path folder = dir.Path() / fs::path(u8"dočasné");
  fs::create_directory(folder);
  {
    std::optional<files::ScratchFile> scratch = files::ScratchFile::Create(folder);
    ASSERT_TRUE(scratch.has_value());
    const Bytes first = Pattern(70'000, 1), second = Pattern(30'000, 2);
    ASSERT_TRUE(scratch->Append(first));
    ASSERT_TRUE(scratch->Append(second));
    EXPECT_EQ(scratch->Size(), 100'000u);
    Bytes got(40'000);
    EXPECT_EQ(scratch->ReadAt(50'000, got), 40'000u);
    EXPECT_TRUE(SameBytes(got, Cat({Slice(first, 50'000, 20'000), Slice(second, 0, 20'000)})));
    EXPECT_EQ(scratch->ReadAt(99'000, got), 1'000u) << "a read across the end stops there";

    ASSERT_EQ(EntriesIn(folder), 1u);
    const fs::path name = fs::directory_iterator(folder)->path();
    EXPECT_FALSE(files::InputFile::Open(name).has_value()) << "nobody else opens it";
    files::ScratchFile moved = std::move(*scratch);
    scratch.reset();
    EXPECT_EQ(moved.ReadAt(0, got), 40'000u) << "the moved object keeps the file";
  }
  EXPECT_EQ(EntriesIn(folder), 0u);
  EXPECT_FALSE(files::ScratchFile::Create(dir / "missing").has_value());
}

TEST(WindowsFiles, NewFileOnlyWhereNothingStands) {
  const TempDir dir;
  WriteBytes(dir / "there", Bytes{1, 2});
  fs::create_directory(dir / "folder");
  for (const bool privateToUser : {false, true}) {
    SCOPED_TRACE(privateToUser ? "private" : "shared");
    EXPECT_FALSE(files::CreateNew(dir / "there", privateToUser).has_value());
    EXPECT_FALSE(files::CreateNew(dir / "folder", privateToUser).has_value());
    EXPECT_EQ(ReadBytes(dir / "there"), (Bytes{1, 2}));
  }
  std::optional<files::OutputFile> made = files::CreateNew(dir / "disks.vrx.journal", true);
  ASSERT_TRUE(made.has_value());
  ASSERT_TRUE(made->Write(Pattern(500, 3)));
  ASSERT_TRUE(made->Finish());
  EXPECT_EQ(ReadBytes(dir / "disks.vrx.journal"), Pattern(500, 3));
}

// A file's name goes, and only a file's: another name of it stays, a folder stays, a name that
// is not there counts as gone, and a file another program holds without letting it be removed
// stays and says so.
TEST(WindowsFiles, RemoveFileTakesANameOfAFileOnly) {
  const TempDir dir;
  WriteBytes(dir / "journal", Pattern(100, 1));
  fs::create_hard_link(dir / "journal", dir / "other name");
  fs::create_directory(dir / "folder");
  WriteBytes(dir / "held", Pattern(100, 2));

  EXPECT_TRUE(files::RemoveFile(dir / "journal"));
  EXPECT_FALSE(fs::exists(dir / "journal"));
  EXPECT_EQ(ReadBytes(dir / "other name"), Pattern(100, 1));
  EXPECT_TRUE(files::RemoveFile(dir / "journal")) << "gone already";
  EXPECT_TRUE(files::RemoveFile(dir / "missing" / "journal"));
  EXPECT_FALSE(files::RemoveFile(dir / "folder"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  {
    const HeldOpen reader(dir / "held", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.Held());
    EXPECT_FALSE(files::RemoveFile(dir / "held"));
  }
  EXPECT_EQ(ReadBytes(dir / "held"), Pattern(100, 2));
}

// Where the tests run, no FAT: Wine says NTFS of every drive it makes of Linux's folders, a FAT
// mount included, so the card's family is only told on real Windows.
TEST(WindowsFiles, FileSystemOfAFolderAndAFile) {
  const TempDir dir;
  WriteBytes(dir / "disks.vrx", Bytes{1});
  const files::FileSystemFamily family = files::FileSystemOf(dir.Path());
  EXPECT_NE(family, files::FileSystemFamily::kUnknown);
  EXPECT_EQ(files::FileSystemOf(dir / "disks.vrx"), family);
  EXPECT_EQ(files::FileSystemOf(dir / "missing" / "disks.vrx"), files::FileSystemFamily::kUnknown);
  if (UnderWine()) {
    EXPECT_EQ(family, files::FileSystemFamily::kOther);
  }
}

}  // namespace
