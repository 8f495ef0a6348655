// Helpers of the tests of Open, the prompt, the question and the disk commands: containers built
// slot by slot (sparse where only the listing matters), running a step as a message handler,
// and reading the files back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "container/layout.h"
#include "platform/vcl/forms.h"
#include "tests/support/disk_builders.h"
#include "tests/support/same_bytes.h"
#include "tests/support/table_rows.h"
#include "tests/window/window_fixture.h"

namespace window_test {

namespace fs = std::filesystem;
using testing_support::Bytes;
using Kind = vcl::ScriptedRequest::Kind;

// A slot at a position of a sparse container.
struct PlacedSlot {
  int position;
  Bytes slot;
};

using testing_support::Exists;

using testing_support::Cat;

using testing_support::PrintTo;
using testing_support::RowName;

// The error box's caption: the program file's name without its extension.
inline std::string ProgramTitle() {
  return ProgramFile().stem().string();
}

class CommandTest : public WindowTest {
 protected:
  // Opens the existing file `path` through Open, the dialog answering with it, and waits for
  // the whole listing.
  void OpenFile(const fs::path& path) {
    modal.AnswerFile(Q(path));
    form->Open1->Click();
    form->WaitForListing();
  }

  // A container of `disks` all-zero virtual disks that takes no room, with `written` at
  // their positions; opened unless told otherwise. Returns its path.
  fs::path SparseContainer(int disks, const std::vector<PlacedSlot>& written, bool open = true,
                           const std::string& name = "sparse.vrx") {
    const fs::path path = dir / name;
    testing_support::MakeSparseFile(path, vrx::SlotOffset(static_cast<std::uint64_t>(disks)));
    for (const PlacedSlot& placed : written) {
      testing_support::WriteAt(path, vrx::SlotOffset(static_cast<std::uint64_t>(placed.position)),
                               placed.slot);
    }
    if (open) OpenFile(path);
    return path;
  }

  void Select(int line) { form->ListBox1->SetItemIndex(line); }
  int Selected() const { return form->ListBox1->ItemIndex(); }

  // Runs `step` as a menu command runs: EAbort ends it silently, any other exception is shown by
  // the application's handler. Returns whether the step ran to its end.
  static bool AsHandler(const std::function<void()>& step) {
    bool finished = false;
    vcl::Application->HandleMessage([&] {
      step();
      finished = true;
    });
    return finished;
  }

  std::vector<vcl::ScriptedRequest> Boxes() const { return modal.RequestsOf(Kind::MessageBox); }
  std::vector<vcl::ScriptedRequest> Prompts() const { return modal.RequestsOf(Kind::Input); }
  std::vector<vcl::ScriptedRequest> FileDialogs() const {
    return modal.RequestsOf(Kind::FileDialog);
  }
  // Every rewrite runs under a progress session: their number counts the rewrites begun.
  std::size_t Rewrites() const { return modal.RequestsOf(Kind::Progress).size(); }

  // The slot image of the working buffer.
  Bytes SlotImage() const { return Bytes(form->DiskBuffer, form->DiskBuffer + vrx::kSlotSize); }
};

}  // namespace window_test
