// The listing as JSON, written by nlohmann::json.
#include "cli/json_listing.h"

#include <nlohmann/json.hpp>

#include "cli/terminal_text.h"
#include "diskimage/text_fields.h"
#include "platform/text/cp1250.h"

namespace cli {
namespace {

// Keeps the fields in the order they are set, so the output is the same on every run.
using Json = nlohmann::ordered_json;

Json DiskObject(const ListedDisk& listed) {
  const diskimage::DiskDescription& disk = listed.disk;
  Json object;
  object["position"] = listed.position;
  object["kind"] = KindName(disk.kind);
  object["name"] = text::Cp1250ToUtf8(disk.name);
  object["trimmedName"] = text::Cp1250ToUtf8(diskimage::TrimBlanks(disk.name));
  object["label"] = text::Cp1250ToUtf8(disk.label);
  object["trimmedLabel"] = text::Cp1250ToUtf8(diskimage::TrimBlanks(disk.label));
  object["geometry"] = text::Cp1250ToUtf8(disk.geometry);
  object["flag"] = text::Cp1250ToUtf8(disk.flag);
  object["sides"] = disk.kind == diskimage::DiskKind::kSdos ? Json(disk.kindText) : Json(nullptr);
  object["imageSize"] = disk.imageSize;
  return object;
}

}  // namespace

std::string ListingJson(const std::vector<ListedDisk>& lines) {
  // The array is framed here so that each disk stays on a line of its own; the library writes
  // (and escapes) every object. Cp1250ToUtf8 gives valid UTF-8, so dump() cannot throw.
  std::string out = "[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    out += JsonForTerminal(DiskObject(lines[i]).dump());
  }
  out += lines.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace cli
