#include "console_tools/shell_command_line.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii.h"
#include "platform/command_line.h"

namespace kv {
namespace {

constexpr std::string_view kSyntaxError = "Синтаксическая ошибка в команде.";
constexpr std::string_view kUnexpectedPipe = "Непредвиденное появление: |.";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads one blank-separated token (quotes kept) starting at *pos.
std::string_view NextRawToken(std::string_view text, size_t* pos) {
  while (*pos < text.size() && IsBlank(text[*pos])) ++*pos;
  size_t start = *pos;
  bool quoted = false;
  while (*pos < text.size() && (quoted || !IsBlank(text[*pos]))) {
    if (text[*pos] == '"') quoted = !quoted;
    ++*pos;
  }
  return text.substr(start, *pos - start);
}

// Walks a cmd line once, character by character, building the pipeline.
class CmdLineParser {
 public:
  explicit CmdLineParser(std::string_view text) : text_(text) {}

  Status Parse(std::vector<ShellCommand>* pipeline) {
    pipeline->clear();
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (IsBlank(c)) {
        FlushWord();
        ++pos_;
      } else if (c == '|') {
        FlushWord();
        FinishArguments();
        if (Empty(current_)) return Status::InvalidArgument(std::string(kUnexpectedPipe));
        commands_.push_back(std::move(current_));
        current_ = ShellCommand();
        ++pos_;
        saw_pipe_ = true;
      } else if (c == '>' || (!word_started_ && (c == '1' || c == '2') && pos_ + 1 < text_.size() &&
                              text_[pos_ + 1] == '>')) {
        FlushWord();
        Status status = ParseRedirection();
        if (!status.ok()) return status;
      } else {
        AppendWordChar();
      }
    }
    FlushWord();
    FinishArguments();
    if (Empty(current_)) {
      if (saw_pipe_) return Status::InvalidArgument(std::string(kUnexpectedPipe));
    } else {
      commands_.push_back(std::move(current_));
    }
    *pipeline = std::move(commands_);
    return Status::OK();
  }

 private:
  static bool Empty(const ShellCommand& command) {
    return command.words.empty() && command.redirections.empty();
  }

  // The program's arguments are what is left after cmd took its operators
  // and carets: the program splits that text itself, by the C runtime's
  // rules, so they are collected as text and split when the command ends.
  bool InArguments() const { return !in_redirection_ && !current_.words.empty(); }

  // Adds the character at pos_ (or the quoted run / escaped character that
  // starts there) to the current word, and to the argument text as the
  // program receives it (quotes kept, carets gone).
  void AppendWordChar() {
    char c = text_[pos_];
    if (InArguments() && !word_started_ && !arguments_.empty()) arguments_ += ' ';
    word_started_ = true;
    if (c == '"') {
      size_t close = text_.find('"', pos_ + 1);
      size_t end = close == std::string_view::npos ? text_.size() : close;
      word_.append(text_.substr(pos_ + 1, end - pos_ - 1));
      if (InArguments()) arguments_.append(text_.substr(pos_, end - pos_ + (end < text_.size())));
      pos_ = close == std::string_view::npos ? text_.size() : close + 1;
    } else if (c == '^') {
      if (pos_ + 1 < text_.size()) {
        word_ += text_[pos_ + 1];
        if (InArguments()) arguments_ += text_[pos_ + 1];
      }
      pos_ += 2;
    } else {
      word_ += c;
      if (InArguments()) arguments_ += c;
      ++pos_;
    }
  }

  // The program's name is cmd's first word; the words after it are in the
  // argument text already.
  void FlushWord() {
    if (word_started_ && current_.words.empty()) current_.words.push_back(std::move(word_));
    word_.clear();
    word_started_ = false;
  }

  void FinishArguments() {
    for (std::string& argument : SplitArguments(arguments_)) {
      current_.words.push_back(std::move(argument));
    }
    arguments_.clear();
  }

  Status ParseRedirection() {
    ShellRedirection redirection;
    if (text_[pos_] == '1' || text_[pos_] == '2') redirection.fd = text_[pos_++] - '0';
    ++pos_;  // '>'
    if (pos_ < text_.size() && text_[pos_] == '>') {
      redirection.append = true;
      ++pos_;
    }
    if (text_.substr(pos_, 2) == "&1" && redirection.fd == 2) {
      redirection.to_standard_output = true;
      pos_ += 2;
      current_.redirections.push_back(std::move(redirection));
      return Status::OK();
    }
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    in_redirection_ = true;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '|' &&
           text_[pos_] != '>' && text_[pos_] != '<') {
      AppendWordChar();
    }
    in_redirection_ = false;
    if (!word_started_ || word_.empty()) return Status::InvalidArgument(std::string(kSyntaxError));
    redirection.target = std::move(word_);
    word_.clear();
    word_started_ = false;
    current_.redirections.push_back(std::move(redirection));
    return Status::OK();
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::vector<ShellCommand> commands_;
  ShellCommand current_;
  std::string word_;
  std::string arguments_;
  bool word_started_ = false;
  bool in_redirection_ = false;
  bool saw_pipe_ = false;
};

}  // namespace

bool SplitCmdInvocation(std::string_view line, std::string* rest) {
  size_t pos = 0;
  std::string program = AsciiLower(NextRawToken(line, &pos));
  if (program != "cmd" && program != "cmd.exe") return false;
  std::string option = AsciiLower(NextRawToken(line, &pos));
  if (option != "/c" && option != "/k") return false;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  std::string text(line.substr(pos));
  // cmd's rule for a command that starts with a quote: with more than two
  // quotes the first and the last one enclose the whole command.
  if (!text.empty() && text.front() == '"' && std::count(text.begin(), text.end(), '"') > 2) {
    text.erase(text.rfind('"'), 1);
    text.erase(0, 1);
  }
  *rest = std::move(text);
  return true;
}

Status ParseCmdLine(std::string_view text, std::vector<ShellCommand>* pipeline) {
  return CmdLineParser(text).Parse(pipeline);
}

std::vector<std::string> SplitProgramWords(std::string_view text) { return SplitArguments(text); }

std::string ResolveAgainstFolder(std::string_view cwd, std::string_view path) {
  auto join = [](std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && out.back() != '\\' && !name.empty()) out += '\\';
    out.append(name);
    return out;
  };
  bool cwd_has_drive = cwd.size() >= 2 && cwd[1] == ':';
  if (path.empty()) return std::string(cwd);
  if (path.substr(0, 2) == "\\\\") return std::string(path);
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    if (path.size() >= 3 && path[2] == '\\') return std::string(path);
    if (cwd_has_drive && AsciiLower(cwd[0]) == AsciiLower(path[0])) {
      return join(cwd, path.substr(2));
    }
    return join(std::string(path.substr(0, 2)) + "\\", path.substr(2));
  }
  if (path.front() == '\\') {
    return cwd_has_drive ? std::string(cwd.substr(0, 2)) + std::string(path) : std::string(path);
  }
  return join(cwd, path);
}

}  // namespace kv
