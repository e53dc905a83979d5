// The document pane of one result slot: its caption strip, its text pane and
// which of the text pane and the table view is visible. Shows the slot's
// result files as documents, console outputs, the group prompt or the
// "not found" line. Files are looked up in the slot folder without regard to
// letter case, as Windows compares names.

#ifndef KVINTA_VIEWER_SLOT_PANE_H_
#define KVINTA_VIEWER_SLOT_PANE_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "platform/platform.h"
#include "viewer/table_model.h"
#include "viewer/text_pane.h"

namespace kv {

// Slot folder names, appended to TempPath.
inline constexpr const char* kSlot1Folder = "\\KV_Temp";
inline constexpr const char* kSlot2Folder = "\\KV_Temp2";

// A result file found in a slot folder.
struct SlotFile {
  std::string path;  // the slot folder, "\" and the name as stored
  uint64_t size = 0;
};

// What a pane holds of one file unless told otherwise: 64 MiB.
inline constexpr uint64_t kDefaultViewLimit = uint64_t{64} << 20;

// The line after the first part of a file too big to show whole: how much
// of the file (file_size bytes) was left out and how to see all of it.
std::string CutNote(const std::string& file_name, uint64_t left_out, uint64_t file_size);

class SlotPane {
 public:
  // slot_folder is kSlot1Folder or kSlot2Folder.
  SlotPane(Platform& platform, std::string slot_folder);

  // TempPath + slot folder, as the program builds it, unless SetFolder
  // chose another.
  std::string Folder() const;
  // Reads the slot's files from folder (a Windows path) from now on: a
  // front end that keeps opened results elsewhere than in the slots.
  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  // The slot's file named file (letter case ignored; an exact match wins);
  // nullopt when the folder holds no such file.
  std::optional<SlotFile> FindFile(const std::string& file) const;

  // The most the pane holds of one file, in bytes (its text and the cost
  // of its lines or rows); 0 holds every file whole. A bigger file shows
  // its first part and, after it, the line CutNote gives.
  void SetViewLimit(uint64_t bytes) { view_limit_ = bytes; }
  uint64_t view_limit() const { return view_limit_; }
  // The line that follows a cut table (empty when the table is whole); a
  // cut document ends in the same line.
  const std::string& table_cut_note() const { return table_cut_note_; }

  TextPane& text_pane() { return text_pane_; }
  const TextPane& text_pane() const { return text_pane_; }
  TableModel& table() { return table_; }
  const TableModel& table() const { return table_; }

  // Which of the two is visible; the window shows exactly what these say.
  bool text_visible() const { return text_visible_; }
  bool table_visible() const { return table_visible_; }
  void SetTextVisible(bool on) { text_visible_ = on; }
  void SetTableVisible(bool on) { table_visible_ = on; }
  // Text pane shown, table view hidden.
  void ShowTextPane() {
    text_visible_ = true;
    table_visible_ = false;
  }

  // What the pane shows as lines of text: the text pane's paragraphs, or,
  // while the table view is visible, the table's rows (header first, cells
  // joined by a tab, trailing empty or blank cells left out) and the cut
  // note of a cut table.
  std::vector<std::string> ShownLines() const;
  // Writes each line ShownLines gives to out, ended by "\n", without
  // holding them all at once.
  void WriteShownLines(std::ostream& out) const;

  // Caption strip above the pane; hidden until a result is opened.
  const std::string& caption() const { return caption_; }
  bool caption_visible() const { return caption_visible_; }
  void SetCaption(std::string text) { caption_ = std::move(text); }
  void SetCaptionVisible(bool on) { caption_visible_ = on; }

  // Text pane shown and emptied, then the file loaded: RTF content shown
  // formatted, anything else as plain text in the ANSI code page (a
  // byte-order mark selects UTF-8 or UTF-16). A missing file gives the one
  // line "Файл: " + file + " не найден"; an unreadable one an empty pane.
  void ShowDocument(const std::string& file);
  // Text pane shown and emptied; a missing file gives the "не найден" line,
  // an empty or unreadable one an empty pane. With oem_to_ansi the bytes are
  // decoded from the OEM code page as plain text; without it the file is
  // loaded as ShowDocument loads it.
  void ShowConsoleOutput(const std::string& file, bool oem_to_ansi);
  // Text pane shown, table view hidden, text "Выберите подкатегорию".
  void ShowGroupPrompt();
  // Sets the text pane to the line "Файл: " + file + " не найден".
  void ShowMissing(const std::string& file);
  // The slot's part of showing a table (the table already emptied): a
  // non-empty file is loaded into the table view, which replaces the text
  // pane; an empty or unreadable one leaves the text pane shown and empty;
  // a missing one shows the "не найден" line. True when the table was
  // loaded.
  bool ShowTableFile(const std::string& file);

 private:
  // Loads the file at path into the text pane: RTF formatted, other bytes
  // as plain text decoded from code_page (nullopt: ANSI unless a byte-order
  // mark says otherwise), within the view limit.
  void LoadDocument(const std::string& path, std::optional<unsigned> code_page = std::nullopt);

  Platform& platform_;
  std::string slot_folder_;
  std::string folder_;  // set by SetFolder; empty: TempPath + slot_folder_
  TextPane text_pane_;
  TableModel table_;
  bool text_visible_ = true;
  bool table_visible_ = false;
  std::string caption_;
  bool caption_visible_ = false;
  uint64_t view_limit_ = kDefaultViewLimit;
  std::string table_cut_note_;
};

// The document shown for file bytes: RTF content formatted, other content as
// plain text (ANSI code page unless a byte-order mark says otherwise).
std::vector<Paragraph> DocumentParagraphs(std::string_view bytes, CodePages& codepages);

}  // namespace kv

#endif  // KVINTA_VIEWER_SLOT_PANE_H_
