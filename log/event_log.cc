#include "log/event_log.h"

#include "log/rtf_writer.h"

namespace kv {

EventLog::EventLog(Files& files, CodePages& codepages) : files_(files), codepages_(codepages) {}

void EventLog::LogLine(std::string_view text) {
  // Every break starts a new paragraph, a trailing one included (as the
  // rich-text control does with the text it is given). CR LF counts as one
  // break, and a lone LF as one, so text taken from files splits the same.
  std::vector<LogParagraph> added;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    added.push_back({std::string(text.substr(start, i - start)), color_, bold_});
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  added.push_back({std::string(text.substr(start)), color_, bold_});
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (LogParagraph& p : added) paragraphs_.push_back(std::move(p));
  }
  Changed();
}

void EventLog::LogSection(std::string_view text) {
  LogLine(" ");
  // Only the bold attribute is ever set, so switching it is a toggle; it is
  // left as switched, so successive sections alternate.
  bold_ = !bold_;
  color_ = LogColor::kBlue;
  LogLine(text);
  const std::string path = WorkspaceRtfPath();
  if (files_.FileExists(path)) {
    // The report file is refreshed for whoever looks at it during a run; a
    // failed refresh loses nothing (the log stays in memory and is saved
    // again at the end of the run).
    (void)SaveRtf(path);
  }
  color_ = LogColor::kBlack;
}

void EventLog::LogTrace(std::string_view text) {
  if (!debug_mode_) return;
  std::string line = "\r... + ";
  line += text;
  line += " ...";
  LogLine(line);
  // A trace marks progress inside a long step, so the file on disk must
  // show it even if the program dies afterwards; a failed save (no
  // workspace yet) leaves the log in memory.
  (void)SaveRtf(WorkspaceRtfPath());
}

void EventLog::Clear() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paragraphs_.clear();
  }
  Changed();
}

std::vector<LogParagraph> EventLog::paragraphs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paragraphs_;
}

size_t EventLog::paragraph_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paragraphs_.size();
}

std::vector<LogParagraph> EventLog::ParagraphsSince(size_t first) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (first >= paragraphs_.size()) return {};
  return std::vector<LogParagraph>(paragraphs_.begin() + static_cast<std::ptrdiff_t>(first),
                                   paragraphs_.end());
}

std::string EventLog::PlainText() const {
  std::string text;
  for (const LogParagraph& p : paragraphs()) {
    text += p.text;
    text += "\r\n";
  }
  return text;
}

std::string EventLog::ToRtf() const {
  RtfWriter writer(codepages_, LogColorTable());
  for (const LogParagraph& p : paragraphs()) {
    writer.AddParagraph(p.text, static_cast<size_t>(p.color), p.bold);
  }
  return writer.Finish();
}

Status EventLog::SaveRtf(const std::string& path) const {
  return files_.WriteFileBytes(path, ToRtf());
}

std::string EventLog::WorkspaceRtfPath() const {
  return files_.TempPath() + "\\KV_Temp\\Kvinta!.rtf";
}

void EventLog::Changed() { notifier_.Notify(); }

}  // namespace kv
