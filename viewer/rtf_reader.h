// Reader of rich text (RTF) as RichEdit, WordPad and our own event log write
// it: the font and colour tables, character formatting (bold, italic,
// underline, text and highlight colours), paragraphs, tabs, \'xx bytes in
// the code page of the current font's charset (else \ansicpg), \uN with its
// fallback skipped, and ignorable destinations. Everything else of the
// format is skipped. Any input is accepted: the reader never fails, keeps
// its group depth bounded and runs in time linear in the input.

#ifndef KVINTA_VIEWER_RTF_READER_H_
#define KVINTA_VIEWER_RTF_READER_H_

#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "viewer/text_pane.h"

namespace kv {

// True when bytes start as an RTF document ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);

// The Windows code page of a font charset (\fcharsetN): 1251 for 204, 932
// for 128, 1252 for 0, 42 (symbol) for 2 and so on; 0 for the default
// charset 1 and unknown ones, which use the document's \ansicpg.
unsigned CharsetCodePage(int charset);

// The styled paragraphs of an RTF document. Every \par (and \line) ends a
// paragraph; text after the last one forms a final paragraph. Code pages are
// decoded through codepages. Reading stops when the outermost group closes.
std::vector<Paragraph> ReadRtf(std::string_view bytes, CodePages& codepages);

}  // namespace kv

#endif  // KVINTA_VIEWER_RTF_READER_H_
