// Disk identification and the list line, from probe areas built byte by byte.
#include "diskimage/identify.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/support/disk_builders.h"

namespace diskimage {
// Readable failures.
void PrintTo(const DiskDescription& d, std::ostream* os) {
  *os << "{kind " << static_cast<int>(d.kind) << ", name \"" << d.name << "\", label \"" << d.label
      << "\", geometry \"" << d.geometry << "\", flag \"" << d.flag << "\", kind \"" << d.kindText
      << "\", size " << d.imageSize << "}";
}
}  // namespace diskimage

namespace {

using diskimage::DiskDescription;
using diskimage::DiskKind;
using namespace testing_support;

// Offsets used with kBoot fall in the boot sector. Offsets used bare, such as 4 for the label and
// 36 for the flag, fall in the slot header before it.
constexpr std::size_t kBoot = 512;  // boot byte b is probe byte 512 + b

// The length given is kProbeSize, whatever probe.size() is, so the buffer must hold at least that
// many bytes.
vrx::ProbeSpan AsProbe(const Bytes& probe) {
  return vrx::ProbeSpan(probe.data(), vrx::kProbeSize);
}

// Leaves out the second argument of IdentifyDisk, so an unrecognised disk gets the default label.
// The last test of the file passes that argument itself.
DiskDescription Identify(const Bytes& probe) {
  return diskimage::IdentifyDisk(AsProbe(probe));
}

std::string Blanks(std::size_t n) {
  return std::string(n, ' ');
}

// ----- The worked examples, whole lines -----

struct Example {
  const char* name;
  int position;
  Bytes slot;
  std::string line;
  std::uint64_t imageSize;
};

// The expected lines are literal text, so column widths, padding and trailing blanks all count.
// ImportedD40 is single-sided and shows SS, yet its size is 40 * 9 * 1024 = 368,640: the size
// doesn't halve with one side.
TEST(ListLine, WorkedExamples) {
  const Example examples[] = {
      {"ImportedD80", 12, MakeSlot(MakeStampedHeader("DEMO"), MakeSdosImage("DEMO", 80, 9, true)),
       "     12  DEMO        DEMO                              80x09  [0]   ", 737'280},
      {"ImportedD40", 1234,
       MakeSlot(MakeStampedHeader("GAMES"), MakeSdosImage("GAMES", 40, 9, false)),
       "   1234  GAMES       GAMES                             40x09  [0]  SS", 368'640},
      {"Fat12WithZeroHeader", 3, MakeSlot({}, MakeFat12Image("NO NAME")),
       "      3  NO NAME                                       80x09  [?]  FAT12", 737'280},
      {"BlankDisk", 0, MakeBlankSlot(),
       "      0              < unknown disk - need format? >     x    [ ]   ", 866'304},
      {"AllZeroProbe", 0, Bytes(vrx::kProbeSize, 0),
       "      0              < unknown disk - need format? >     x    [ ]   ", 866'304},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.name);
    const DiskDescription disk = Identify(ProbeOf(e.slot));
    EXPECT_EQ(diskimage::ListLine(e.position, disk), e.line);
    EXPECT_EQ(disk.imageSize, e.imageSize);
  }
}

// The geometry column isn't cut to five characters. "100x255" takes seven, so everything after it
// moves two places right, while the label before it still fills 32 columns (WIDE and 28 blanks).
TEST(ListLine, GeometryOfThreeDigitsWidensTheLine) {
  const Bytes slot = MakeSlot(MakeStampedHeader("WIDE"), MakeSdosImage("WIDE", 100, 255, true));
  const std::string line = diskimage::ListLine(4953, Identify(ProbeOf(slot)));
  EXPECT_EQ(line, "   4953  WIDE        WIDE" + Blanks(28) + "  100x255  [0]   ");
}

// ----- Edge cases, one probe edit each -----

// A probe with an SDOS boot sector (name NAME, 80 x 9, double-sided) and a header with the
// label LABEL and the flag "0"; or the same with a FAT12 boot sector (label FATDISK).
Bytes SdosProbe() {
  return ProbeOf(MakeSlot(MakeSlotHeader("LABEL", '0'), MakeSdosImage("NAME", 80, 9, true)));
}
Bytes Fat12Probe() {
  return ProbeOf(MakeSlot(MakeSlotHeader("LABEL", '0'), MakeFat12Image("FATDISK")));
}

// Overwrites in place without a bounds check, so offset plus length must stay inside the probe. A
// plain literal converts to a view that ends at its first zero byte; to write a zero, pass a
// string_view with an explicit length.
void Poke(Bytes& probe, std::size_t offset, std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), probe.begin() + static_cast<std::ptrdiff_t>(offset));
}

// What SdosProbe should give, with the name padded to 10 characters and the label to 32. Geometry
// and size are passed separately, so a row states both and neither is computed from the other.
DiskDescription Sdos(std::string geometry, std::uint64_t size, std::string kindText = " ") {
  return {DiskKind::kSdos,     "NAME      ", "LABEL" + Blanks(27), std::move(geometry), "0",
          std::move(kindText), size};
}
DiskDescription Fat12(std::string name) {
  return {DiskKind::kFat12, std::move(name), "LABEL" + Blanks(27), "80x09", "0", "FAT12", 737'280};
}
// Nothing of the header shows here: label and flag are blanks or fixed text even when the slot has
// its own.
DiskDescription Unknown() {
  return {DiskKind::kUnknown,
          Blanks(10),
          std::string(diskimage::kUnknownDiskText),
          "  x  ",
          " ",
          " ",
          866'304};
}
// Takes the description by value and changes one field, so a row names only what differs from the
// plain result.
DiskDescription WithLabel(DiskDescription d, std::string label) {
  d.label = std::move(label);
  return d;
}
DiskDescription WithFlag(DiskDescription d, std::string flag) {
  d.flag = std::move(flag);
  return d;
}
DiskDescription WithName(DiskDescription d, std::string name) {
  d.name = std::move(name);
  return d;
}

struct EdgeCase {
  const char* name;
  // A function rather than finished bytes: the probe is built when the test body calls it, not
  // when the table is initialised.
  std::function<Bytes()> probe;
  DiskDescription expected;
};

// Works on its own copy of the probe, so calls can be nested to make two edits, as
// NoSdosButFat12IsFat12 does.
Bytes Edited(Bytes probe, std::size_t offset, std::string_view bytes) {
  Poke(probe, offset, bytes);
  return probe;
}

// The rows fix these rules. The SDOS signature at boot byte 204 wins over FAT12 at byte 54, and
// both must match exactly, case included. Bit 0x10 of boot byte 177 means double-sided: 0xEF, with
// every other bit set, still shows SS. Bytes 178 and 179 are tracks and sectors, and the size is
// tracks * sectors * 1024, so 5 and 3 give 15,360 and a zero in either gives 0. In names and
// labels a zero byte ends the text and blanks fill the rest, a control byte becomes "?", and high
// bytes pass unchanged. A zero flag shows "?" instead.
const EdgeCase kEdgeCases[] = {
    {"PlainSdos", SdosProbe, Sdos("80x09", 737'280)},
    {"BothSignaturesIsSdos", [] { return Edited(SdosProbe(), kBoot + 54, "FAT12"); },
     Sdos("80x09", 737'280)},
    {"LowerCaseSdosIsUnknown", [] { return Edited(SdosProbe(), kBoot + 204, "sdos"); }, Unknown()},
    {"SdosWithLastByteChangedIsUnknown", [] { return Edited(SdosProbe(), kBoot + 207, "T"); },
     Unknown()},
    {"SdosWithControlByteIsUnknown", [] { return Edited(SdosProbe(), kBoot + 206, "\x01"); },
     Unknown()},
    {"SdosCutByZeroIsUnknown",
     [] { return Edited(SdosProbe(), kBoot + 207, std::string_view("\0", 1)); }, Unknown()},
    {"NoSdosButFat12IsFat12",
     [] { return Edited(Edited(SdosProbe(), kBoot + 204, "sdos"), kBoot + 54, "FAT12"); },
     Fat12(Blanks(10))},
    {"PlainFat12", Fat12Probe, Fat12("FATDISK   ")},
    {"Fat12WithAnyTypeTail",
     [] { return Edited(Fat12Probe(), kBoot + 59, std::string_view("\x01\xFF\0", 3)); },
     Fat12("FATDISK   ")},
    {"Fat16IsUnknown", [] { return Edited(Fat12Probe(), kBoot + 54, "FAT16"); }, Unknown()},
    {"LowerCaseFat12IsUnknown", [] { return Edited(Fat12Probe(), kBoot + 54, "fat12"); },
     Unknown()},
    {"Fat12CutByZeroIsUnknown",
     [] { return Edited(Fat12Probe(), kBoot + 58, std::string_view("\0", 1)); }, Unknown()},
    {"FatLabelHighBytesPass",
     [] { return Edited(Fat12Probe(), kBoot + 43, "\xC8\xE1\x9A\xFF\x80KOL"); },
     Fat12("\xC8\xE1\x9A\xFF\x80KOL  ")},
    {"SingleSidedShowsSS", [] { return Edited(SdosProbe(), kBoot + 177, "\xEF"); },
     Sdos("80x09", 737'280, "SS")},
    {"DoubleSidedBitAlone", [] { return Edited(SdosProbe(), kBoot + 177, "\x10"); },
     Sdos("80x09", 737'280)},
    {"ZeroTracks", [] { return Edited(SdosProbe(), kBoot + 178, std::string_view("\0", 1)); },
     Sdos("00x09", 0)},
    {"ZeroSectors", [] { return Edited(SdosProbe(), kBoot + 179, std::string_view("\0", 1)); },
     Sdos("80x00", 0)},
    {"SmallGeometryZeroFilled", [] { return Edited(SdosProbe(), kBoot + 178, "\x05\x03"); },
     Sdos("05x03", 15'360)},
    {"HundredTracks", [] { return Edited(SdosProbe(), kBoot + 178, "\x64\x09"); },
     Sdos("100x09", 921'600)},
    {"LargestGeometry", [] { return Edited(SdosProbe(), kBoot + 178, "\xFF\xFF"); },
     Sdos("255x255", 66'585'600)},
    {"SdosNameControlAndZero",
     [] {
       // The literal is split because "\x01B" would be read as the single byte 0x1B. The length 5
       // keeps the bytes after the zero, which proves that C and D are dropped.
       return Edited(SdosProbe(), kBoot + 192,
                     std::string_view("\x01"
                                      "B\0CD",
                                      5));
     },
     WithName(Sdos("80x09", 737'280), "?B" + Blanks(8))},
    {"SdosNameHighBytes", [] { return Edited(SdosProbe(), kBoot + 192, "\xA9\x8A\xE8\xFF"); },
     WithName(Sdos("80x09", 737'280), "\xA9\x8A\xE8\xFF" + Blanks(6))},
    {"ZeroFlagShowsQuestionMark", [] { return Edited(SdosProbe(), 36, std::string_view("\0", 1)); },
     WithFlag(Sdos("80x09", 737'280), "?")},
    {"ControlFlagShowsQuestionMark", [] { return Edited(SdosProbe(), 36, "\x1F"); },
     WithFlag(Sdos("80x09", 737'280), "?")},
    {"BlankFlag", [] { return Edited(SdosProbe(), 36, " "); },
     WithFlag(Sdos("80x09", 737'280), " ")},
    {"HighFlag", [] { return Edited(Fat12Probe(), 36, "\xE8"); },
     WithFlag(Fat12("FATDISK   "), "\xE8")},
    {"LabelCutByZero", [] { return Edited(SdosProbe(), 4, std::string_view("ABCD\0EFG", 8)); },
     WithLabel(Sdos("80x09", 737'280), "ABCD" + Blanks(28))},
    {"LabelControlByte",
     [] {
       // Split for the same reason: C and D are hex digits and would join the \x07 escape. The
       // five bytes cover LABEL exactly, so none of the old text remains.
       return Edited(SdosProbe(), 4,
                     "AB\x07"
                     "CD");
     },
     WithLabel(Sdos("80x09", 737'280), "AB?CD" + Blanks(27))},
    {"LabelHighBytes", [] { return Edited(Fat12Probe(), 4, "\x8A\xE8\xFF\x80L"); },
     WithLabel(Fat12("FATDISK   "), "\x8A\xE8\xFF\x80L" + Blanks(27))},
    {"LabelFullWidth", [] { return Edited(SdosProbe(), 4, std::string(32, 'W')); },
     WithLabel(Sdos("80x09", 737'280), std::string(32, 'W'))},
    {"UnknownIgnoresItsHeader",
     [] { return ProbeOf(MakeSlot(MakeSlotHeader("SOMETHING", '0'), Pattern(1'000, 3))); },
     Unknown()},
};

// GoogleTest finds this through the argument's namespace; without it a failing row would be
// printed as raw bytes of the struct.
void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}

class IdentifyEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(IdentifyEdge, Describes) {
  EXPECT_EQ(Identify(GetParam().probe()), GetParam().expected);
}

// The row name becomes part of the test name, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Probes, IdentifyEdge, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(IdentifyDisk, UnknownLabelComesFromTheCaller) {
  const std::string custom = "< prazdna disketa >             ";
  const auto disk = diskimage::IdentifyDisk(AsProbe(Bytes(vrx::kProbeSize, 0)), custom);
  EXPECT_EQ(disk.label, custom);
}

}  // namespace
