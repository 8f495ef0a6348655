// The texts of the main window's permanent panel, beside the status line: how far the listing
// is, how full the container is, the import switch, and where the last command found no disk or
// put one.
#pragma once

#include <string>
#include <vector>

namespace actions {

// "Reading the container: 1,200 of 4,954 disks"; without a total (the file's length could not
// be had) "Reading the container: 1,200 disks".
std::string ReadingText(int done, int total);
// "400 disks, 4,554 free slots", then "; Import means rewrite" while that switch is on.
std::string CountsText(int disks, bool importMeansRewrite);
// What a command on a position with no disk did: nothing ("no disk at 500").
std::string NoDiskText(int position);
// Where a disk asked for past the end went ("appended at 400").
std::string AppendedText(int position);
// Of a batch of dropped files (names in Windows-1250): "16 of 20 files imported", then the
// names of those imported that carry no disk signature ("; no disk signature: a.txt, b.jpg").
std::string BatchText(int imported, int files, const std::vector<std::string>& unsignedNames);
// `note` (when there is one), then `counts`: what the panel shows once the listing is complete.
std::string PanelText(const std::string& note, const std::string& counts);
// 4954 as "4,954".
std::string Grouped(int number);

}  // namespace actions
