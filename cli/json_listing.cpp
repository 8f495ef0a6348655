// The listing as JSON.
#include "cli/json_listing.h"

#include <cstdio>

#include "platform/text/cp1250.h"

namespace cli {
namespace {

std::string Text(const std::string& cp1250) {
  return JsonString(text::Cp1250ToUtf8(cp1250));
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  out += "\"";
  return out;
}

std::string ListingJson(const std::vector<ListedDisk>& lines) {
  std::string out = "[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const diskimage::DiskDescription& disk = lines[i].disk;
    out += i == 0 ? "\n  " : ",\n  ";
    out += "{\"position\": " + std::to_string(lines[i].position);
    out += ", \"kind\": \"" + std::string(KindName(disk.kind)) + "\"";
    out += ", \"name\": " + Text(disk.name);
    out += ", \"label\": " + Text(disk.label);
    out += ", \"geometry\": " + Text(disk.geometry);
    out += ", \"flag\": " + Text(disk.flag);
    out += ", \"imageSize\": " + std::to_string(disk.imageSize) + "}";
  }
  out += lines.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace cli
