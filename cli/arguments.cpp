// Reading the command line of `vrx`: one table of commands, their operands and their options.
#include "cli/arguments.h"

#include <array>
#include <charconv>
#include <string_view>

#include "actions/texts.h"
#include "cli/terminal_text.h"
#include "container/failure.h"
#include "container/layout.h"
#include "platform/text/cp1250.h"

namespace cli {
namespace {

// Turns the words after the program's name into a Parsed value: a complete command, a request for
// help or version, or a usage error with its text. ParseArguments picks a row of kCommands by the
// first word, ParseCommand sorts the rest into options and operands and checks them against that
// row, and TakeOperands converts the operands. The synopses are built from the same two tables, so
// a changed row changes both what is accepted and what help shows.
enum Option : unsigned {
  kJson = 1u << 0,
  kRewrite = 1u << 1,
  kYes = 1u << 2,
  kAll = 1u << 3,
  kForce = 1u << 4,
  kInPlace = 1u << 5,
  kCopy = 1u << 6,
};
constexpr unsigned kWays = kInPlace | kCopy;

struct OptionName {
  Option option;
  std::string_view word;
};
constexpr std::array<OptionName, 7> kOptions = {{
    {kJson, "--json"},
    {kRewrite, "--rewrite"},
    {kYes, "--yes"},
    {kAll, "--all"},
    {kForce, "--force"},
    {kInPlace, "--in-place"},
    {kCopy, "--copy"},
}};

// The two bounds also guard TakeOperands, which reads operands[0] and, past list and verify,
// operands[1] without a check of its own. Lowering a minimum needs a matching check there.
struct CommandForm {
  Command command;
  const char* name;
  const char* operands;  // as the synopsis shows them
  std::size_t minOperands;
  std::size_t maxOperands;
  unsigned options;
  const char* otherForm = nullptr;  // a second synopsis, written out whole
};
// The largest size_t, so the test for too many operands cannot hold for import.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);
constexpr std::array<CommandForm, 10> kCommands = {{
    {Command::kList, "list", "CONTAINER", 1, 1, kJson},
    {Command::kExport, "export", "CONTAINER POSITION OUTPUT", 3, 3, 0},
    {Command::kImport, "import", "CONTAINER POSITION FILE...", 3, kAny, kRewrite | kYes | kWays},
    {Command::kCreate, "create", "CONTAINER POSITION [COUNT]", 2, 3, kWays},
    {Command::kDelete, "delete", "CONTAINER POSITION", 2, 2, kYes | kWays},
    {Command::kMove, "move", "CONTAINER FROM TO", 3, 3, 0},
    {Command::kVerify, "verify", "CONTAINER", 1, 1, 0},
    {Command::kFiles, "files", "CONTAINER POSITION [FOLDER]", 2, 3, kJson},
    {Command::kGet, "get", "CONTAINER POSITION PATH [OUTPUT]", 3, 4, kForce,
     "vrx get CONTAINER POSITION --all FOLDER [--force]"},
    {Command::kFind, "find", "CONTAINER PATTERN", 2, 2, kJson},
}};

const CommandForm& FormOf(Command command) {
  for (const CommandForm& form : kCommands) {
    if (form.command == command) return form;
  }
  return kCommands.front();
}

bool IsHelp(std::string_view word) {
  return word == "--help" || word == "-h";
}

// "-" and negative numbers are operands; anything else that begins with '-' is an option.
bool LooksLikeOption(std::string_view word) {
  // "-" fails the length test and "-5" the digit test, so both are operands; "-5" as a POSITION is
  // then refused by its range, not as an unknown option.
  return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

// A decimal integer, exactly: an optional '-', digits, nothing before or after, 32 bits.
std::optional<int> Decimal(const std::string& word) {
  int value = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  // from_chars takes no leading blank or '+' and reports overflow as an error. The test on `stop`
  // catches a tail: "12a" parses as 12 without error but stops before the 'a'.
  if (error != std::errc() || stop != end || word.empty()) return std::nullopt;
  return value;
}

std::string NotAnInteger(const std::string& word) {
  return "'" + NativeToUtf8(word) + "' is not a valid integer value.";
}

Parsed UsageError(std::optional<Command> command, std::string error) {
  Parsed parsed;
  parsed.kind = Parsed::Kind::kUsageError;
  parsed.command = command;
  parsed.error = std::move(error);
  return parsed;
}

// A position operand, with the texts of the window's position prompt when it is refused.
std::optional<int> Position(const std::string& word, std::string& error) {
  const std::optional<int> number = Decimal(word);
  if (!number) {
    error = NotAnInteger(word);
  } else if (*number < 0 || *number > vrx::kLastPosition) {
    const actions::MessageText refusal = actions::PositionRangeMessage();
    // The refusal's texts are in code page 1250, while Parsed::error is UTF-8.
    error = text::Cp1250ToUtf8(refusal.caption + ": " + refusal.text);
  } else {
    return number;
  }
  return std::nullopt;
}

// Sets `error` only when it returns nothing; 1 and kMaxDisks themselves are accepted.
std::optional<int> Count(const std::string& word, std::string& error) {
  const std::optional<int> number = Decimal(word);
  if (!number) {
    error = NotAnInteger(word);
  } else if (*number < 1 || *number > vrx::kMaxDisks) {
    error = "COUNT must be a number from 1 to " + std::to_string(vrx::kMaxDisks) + ".";
  } else {
    return number;
  }
  return std::nullopt;
}

// Puts the operands in their places; returns false with `error` set when one is refused.
bool TakeOperands(const std::vector<std::string>& operands, Arguments& arguments,
                  std::string& error) {
  arguments.container = operands[0];
  std::optional<int> number;
  switch (arguments.command) {
    // These have no POSITION, so they return here; the cases that break go on to the shared
    // reading of operands[1] after the switch.
    case Command::kList:
    case Command::kVerify:
      return true;
    case Command::kFind:
      arguments.pattern = operands[1];
      if (arguments.pattern.empty()) {
        error = "PATTERN is empty.";
        return false;
      }
      return true;
    case Command::kFiles:
      if (operands.size() > 2) arguments.diskPath = operands[2];
      break;
    case Command::kGet:
      if (arguments.all) {
        // The table allows get four operands for PATH and OUTPUT; with --all the third is already
        // FOLDER, so a fourth is refused here.
        if (operands.size() > 3) {
          error = "too many operands for 'vrx get --all': '" + NativeToUtf8(operands[3]) + "'.";
          return false;
        }
        arguments.output = operands[2];
      } else {
        arguments.diskPath = operands[2];
        if (operands.size() > 3) arguments.output = operands[3];
      }
      break;
    case Command::kExport:
      arguments.output = operands[2];
      break;
    case Command::kImport:
      arguments.files.assign(operands.begin() + 2, operands.end());
      break;
    case Command::kCreate:
      if (operands.size() > 2) {
        if (!(number = Count(operands[2], error))) return false;
        arguments.count = *number;
      }
      break;
    case Command::kDelete:
      break;
    case Command::kMove:
      // TO is read before FROM, so when both are bad the message is about TO.
      if (!(number = Position(operands[2], error))) return false;
      arguments.target = *number;
      break;
  }
  if (!(number = Position(operands[1], error))) return false;
  arguments.position = *number;
  return true;
}

Parsed ParseCommand(const CommandForm& form, std::span<const std::string> words) {
  // Help has a pass of its own so that it wins over a bad option or missing operands, as in "vrx
  // delete --foo --help". After "--" the same word is an operand.
  for (const std::string& word : words) {
    if (word == "--") break;
    if (IsHelp(word)) {
      Parsed parsed;
      parsed.kind = Parsed::Kind::kHelp;
      parsed.command = form.command;
      return parsed;
    }
  }

  Parsed parsed;
  parsed.command = form.command;
  parsed.arguments.command = form.command;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (const std::string& word : words) {
    // Only the first "--" is dropped; a later one is kept as an operand.
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !LooksLikeOption(word)) {
      operands.push_back(word);
      continue;
    }
    // Stays 0 for an unknown word, and 0 fails the mask test below, so an unknown option and one
    // that belongs to another command get the same message.
    unsigned option = 0;
    for (const OptionName& known : kOptions) {
      if (word == known.word) option = known.option;
    }
    // --all names another form of get, whose options are the same.
    const unsigned allowed = form.options | (form.otherForm != nullptr ? kAll : 0u);
    if ((option & allowed) == 0) {
      return UsageError(form.command, "'" + NativeToUtf8(word) + "' is not an option of 'vrx " +
                                          form.name + "'.");
    }
    parsed.arguments.json |= option == kJson;
    parsed.arguments.rewrite |= option == kRewrite;
    parsed.arguments.yes |= option == kYes;
    parsed.arguments.all |= option == kAll;
    parsed.arguments.force |= option == kForce;
    parsed.arguments.inPlace |= option == kInPlace;
    parsed.arguments.copy |= option == kCopy;
  }
  // Tested after the loop, so the order of the two does not matter. Neither given is valid too:
  // the change commands then write by actions::WriteWay::kByFileSystem.
  if (parsed.arguments.inPlace && parsed.arguments.copy) {
    return UsageError(form.command, "'--in-place' and '--copy' exclude each other.");
  }

  if (operands.size() < form.minOperands) {
    return UsageError(form.command,
                      "'vrx " + std::string(form.name) + "' needs " + form.operands + ".");
  }
  if (operands.size() > form.maxOperands) {
    // The operand at index maxOperands is the first one too many: "vrx list a b" has a maximum of
    // 1, so the message names b.
    return UsageError(form.command, "too many operands for 'vrx " + std::string(form.name) +
                                        "': '" + NativeToUtf8(operands[form.maxOperands]) + "'.");
  }
  if (!TakeOperands(operands, parsed.arguments, parsed.error)) {
    return UsageError(form.command, parsed.error);
  }
  // Set only once every check has passed; until here the kind is its default, kUsageError.
  parsed.kind = Parsed::Kind::kRun;
  return parsed;
}

}  // namespace

Parsed ParseArguments(std::span<const std::string> words) {
  if (words.empty()) return UsageError(std::nullopt, "no command given.");
  // Only the first word is tested here, so --version after a command's name goes through that
  // command's option test and is refused.
  if (IsHelp(words[0]) || words[0] == "--version") {
    Parsed parsed;
    parsed.kind = IsHelp(words[0]) ? Parsed::Kind::kHelp : Parsed::Kind::kVersion;
    return parsed;
  }
  for (const CommandForm& form : kCommands) {
    if (words[0] == form.name) return ParseCommand(form, words.subspan(1));
  }
  return UsageError(std::nullopt, "unknown command '" + NativeToUtf8(words[0]) + "'.");
}

const char* CommandName(Command command) {
  return FormOf(command).name;
}

namespace {

std::vector<std::string> SynopsisLines(const CommandForm& form) {
  std::string line = std::string("vrx ") + form.name + " " + form.operands;
  for (const OptionName& option : kOptions) {
    // The options come in the order of kOptions: create gives "vrx create CONTAINER POSITION
    // [COUNT] [--in-place] [--copy]". The row of get leaves out kAll, so --all shows only in its
    // second form.
    if ((form.options & option.option) != 0) line.append(" [").append(option.word).append("]");
  }
  std::vector<std::string> lines = {line};
  if (form.otherForm != nullptr) lines.emplace_back(form.otherForm);
  return lines;
}

}  // namespace

std::string Synopsis(Command command) {
  std::string text;
  for (const std::string& line : SynopsisLines(FormOf(command))) {
    text.append(text.empty() ? "" : "\n   or: ").append(line);
  }
  return text;
}

std::string AllSynopses() {
  std::string text;
  for (const CommandForm& form : kCommands) {
    for (const std::string& line : SynopsisLines(form)) text += "  " + line + "\n";
  }
  return text;
}

}  // namespace cli
