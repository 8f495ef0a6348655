// The files of a disk and the matches of a find as JSON.
#include "cli/files_json.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "actions/disk_files.h"
#include "cli/listing.h"
#include "cli/terminal_text.h"
#include "platform/text/cp1250.h"

namespace cli {
namespace {

namespace fat12 = diskimage::fat12;
using Json = nlohmann::ordered_json;

// Never throws on text that is no UTF-8 (the core gives none, but a dump must not fail).
std::string Dump(const Json& json, int indent) {
  return JsonForTerminal(json.dump(indent, ' ', false, Json::error_handler_t::replace));
}

std::string Timestamp(const fat12::DosTime& t) {
  // The usual text, such as 1994-03-07T09:05:00, takes 19 characters and the closing zero;
  // snprintf cuts a longer one at the array's end.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// No problem becomes null rather than an empty text, so a script can test the field directly.
Json Problem(fat12::Problem problem) {
  return problem == fat12::Problem::kNone ? Json(nullptr)
                                          : Json(std::string(actions::ProblemText(problem)));
}

Json EntryJson(const fat12::Node& node) {
  const fat12::EntryInfo& e = node.entry;
  namespace attribute = fat12::attribute;
  // The library makes an object of a braced list only when every element is a pair that starts
  // with a string; one element of another shape would turn the whole into an array.
  return {
      {"name", e.name},
      {"shortName", e.shortName},
      {"path", node.path},
      {"folder", e.IsFolder()},
      {"size", e.size},
      {"modified", Timestamp(e.modified)},
      {"attributes",
       {{"readOnly", (e.attributes & attribute::kReadOnly) != 0},
        {"hidden", (e.attributes & attribute::kHidden) != 0},
        {"system", (e.attributes & attribute::kSystem) != 0},
        {"archive", (e.attributes & attribute::kArchive) != 0}}},
      {"damage", Problem(node.damage)},
  };
}

const char* WhatName(diskimage::FindMatch::What what) {
  switch (what) {
    case diskimage::FindMatch::What::kDisk:
      return "disk";
    case diskimage::FindMatch::What::kFile:
      return "file";
    case diskimage::FindMatch::What::kFolder:
      return "folder";
  }
  // Reached only by a value outside the enumeration; without a default label the compiler can
  // still warn of a case left out.
  return "disk";
}

}  // namespace

std::string FilesJson(int position, const fat12::DiskTree& tree, const std::string& folder,
                      std::span<const int> entries) {
  // Started as an array so that a tree without damage gives [] and not null; the same holds for
  // the entries below.
  Json damage = Json::array();
  for (const fat12::Damage& d : tree.damage) {
    damage.push_back({{"path", d.path}, {"problem", std::string(actions::ProblemText(d.problem))}});
  }
  Json listed = Json::array();
  // The indexes are used without a check here, so they must come from this same tree. The damage
  // list above covers the whole tree, whichever entries are asked for.
  for (const int i : entries) listed.push_back(EntryJson(tree.nodes[static_cast<std::size_t>(i)]));
  const Json json = {
      {"position", position},      {"label", tree.label}, {"folder", folder},
      {"damaged", tree.Damaged()}, {"damage", damage},    {"entries", listed},
  };
  return Dump(json, 2) + "\n";
}

std::string FindMatchJson(const diskimage::FindMatch& match) {
  const Json json = {
      {"position", match.position},
      {"kind", KindName(match.disk.kind)},
      {"name", text::Cp1250ToUtf8(match.disk.name)},
      {"label", text::Cp1250ToUtf8(match.disk.label)},
      {"line", text::Cp1250ToUtf8(match.line)},
      {"match", WhatName(match.what)},
      {"path", match.what == diskimage::FindMatch::What::kDisk ? Json(nullptr) : Json(match.path)},
  };
  // No line end is added, unlike in FilesJson, so the caller has to separate one match from the
  // next.
  return Dump(json, -1);
}

}  // namespace cli
