// Looking inside a disk: whether its files can be shown, and the words for what keeps them from
// it and for what an extraction did (English, UTF-8, as both front ends say them).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "diskimage/disk_files.h"
#include "diskimage/fat12_extract.h"
#include "diskimage/fat12_problem.h"

namespace actions {

// What is wrong, without a capital or a full stop: "its cluster chain runs in a loop".
std::string_view ProblemText(diskimage::fat12::Problem problem);

// The problem with its place: "/GAMES/PRINCE.EXE: its cluster chain runs in a loop", or the
// problem alone for the disk as a whole.
std::string DamageText(const diskimage::fat12::Damage& damage);

// What happened to one file or folder extracted, without a capital or a full stop: "written",
// "is there already", "not written, the file is damaged".
std::string_view ExtractStatusText(diskimage::fat12::ExtractStatus status);

// Why the files of a disk of `kind` cannot be shown, or empty for a FAT12 disk.
using diskimage::DiskKind;
std::string_view NoFilesReason(DiskKind kind);

// Why the files of `files`, as read, cannot be shown, or empty when they can.
std::string NoFilesText(const diskimage::DiskFiles& files);

// The same for the disk at `position` of `container` as it holds it now, decided on its first
// bytes alone (its kind and its boot sector), in one small read: for a menu item enabled at a
// right click.
std::string NoFilesText(const std::filesystem::path& container, int position);

// What a files window showing `shown` does once the container has been listed anew and the
// window's position holds `now`: nothing (the same disk, byte for byte), show `now` (another
// disk whose files can be shown), or close (none there now). `text` says so (empty for kSame).
enum class ShownDiskChange { kSame, kListAgain, kClose };
struct ShownDiskCheck {
  ShownDiskChange change = ShownDiskChange::kSame;
  std::string text;
};
ShownDiskCheck CheckShownDisk(const diskimage::DiskFiles& shown, const diskimage::DiskFiles& now,
                              int position);

}  // namespace actions
