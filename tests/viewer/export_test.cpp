// The writers to standard output, on small lists: the exact ANSI bytes in both
// forms, and the HTML page's escaping and title.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cp437.h"
#include "outputhandle.h"
#include "viewer.h"

namespace {

ListLayout TheLayout;
OutputStream TheOutput;

std::string Export(const std::string& list, ExportForm form, const std::string& title = "T") {
  StartLayout(TheLayout, reinterpret_cast<const uint8_t*>(list.data()), static_cast<int64_t>(list.size()));
  FILE* file = std::tmpfile();
  TheOutput.Handle = OutputHandleOf(file);
  TheOutput.Count = 0;
  TheOutput.Error = HostError{};
  ExportList(TheLayout, form, reinterpret_cast<const uint8_t*>(title.data()), title.size(), TheOutput);
  EXPECT_TRUE(FlushOutputStream(TheOutput));
  std::string out;
  std::rewind(file);
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.append(chunk, got);
  std::fclose(file);
  return out;
}

#define ESC "\x1b"

std::string Spaces(size_t count) { return std::string(count, ' '); }

TEST(ExportTest, AnsiBytesInBothForms) {
  const std::string list = "|14Hi\r\n\r\nx\x1b|17 \r\n" + std::string(80, '-') + "\r\n";
  // Every cell with its colours, light grey on black too; one reset, at the
  // very end, before the last line end; a line end under a blue background
  // goes out in light grey on black.
  EXPECT_EQ(Export(list, ExportAnsiUtf8),
            ESC "[0;93;40mHi" ESC "[37;40m" + Spaces(78) + "\n" + Spaces(80) + "\n" ESC "[93;40mx\xe2\x86\x90" ESC
                "[93;44m " ESC "[37;40m" + Spaces(77) + "\n" ESC "[93;44m" + std::string(80, '-') + ESC "[37;40m\n" +
                Spaces(80) + ESC "[0m\n");
  // CP437 kept, ANSI.SYS colours, a control byte as '?'; the rest of a row
  // erased in light grey on black before its CR LF, no line end after a full
  // row (its line end then leaves the empty row the caller's screen shows).
  EXPECT_EQ(Export(list, ExportAnsiCp437),
            ESC "[0;1;33;40mHi" ESC "[0;37;40m" ESC "[K\r\n" ESC "[K\r\n" ESC "[0;1;33;40mx?" ESC "[0;1;33;44m " ESC
                "[0;37;40m" ESC "[K\r\n" ESC "[0;1;33;44m" + std::string(80, '-') + ESC "[0;37;40m" ESC "[K\r\n" ESC
                "[0m");
  EXPECT_EQ(Export(std::string(), ExportAnsiUtf8), "");
  EXPECT_EQ(Export(std::string(), ExportAnsiCp437), "");
}

// The text of an ANSI form without its colour changes and erasures.
std::string WithoutColors(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i = text.find_first_of("mK", i);
      continue;
    }
    plain += text[i];
  }
  return plain;
}

// The text of the HTML page's block, its references turned back into UTF-8.
std::string HtmlText(const std::string& page) {
  const size_t from = page.find("<pre>\n") + 6;
  const std::string block = page.substr(from, page.find("</pre>") - from);
  std::string text;
  for (size_t i = 0; i < block.size(); ++i) {
    if (block[i] == '<') {
      i = block.find('>', i);
    } else if (block.compare(i, 3, "&#x") == 0) {
      const size_t end = block.find(';', i);
      const unsigned long point = std::stoul(block.substr(i + 3, end - i - 3), nullptr, 16);
      char utf8[5] = {};
      if (point < 0x80) {
        utf8[0] = static_cast<char>(point);
      } else if (point < 0x800) {
        utf8[0] = static_cast<char>(0xC0 | point >> 6);
        utf8[1] = static_cast<char>(0x80 | (point & 0x3F));
      } else {
        utf8[0] = static_cast<char>(0xE0 | point >> 12);
        utf8[1] = static_cast<char>(0x80 | (point >> 6 & 0x3F));
        utf8[2] = static_cast<char>(0x80 | (point & 0x3F));
      }
      text += utf8;
      i = end;
    } else {
      text += block[i];
    }
  }
  return text;
}

TEST(ExportTest, EveryByteShowsAsInThePagerInEveryForm) {
  // Every byte but the four the caller's screen acts on (7 rings: no cell;
  // 8 goes a column back, 13 to column 1, 10 a row down) and the bar, which
  // starts a colour code.
  auto skipped = [](int b) { return b == 7 || b == 8 || b == 10 || b == 13 || b == '|'; };
  std::string list;
  std::string ansFile;  // each cell's byte in an .ANS file
  for (int b = 0; b < 256; ++b) {
    if (skipped(b)) continue;
    list += static_cast<char>(b);
    ansFile += b == 0 ? ' ' : b < 32 || b == 127 ? '?' : static_cast<char>(b);
  }
  list += "\r\nab\bc\x07" "d\r\n";
  // 251 cells: three full rows and 11 cells; then "acd". Each cell shows the
  // glyph the pager sends for its byte.
  const size_t tail = 251 - 3 * 80;
  std::string utf8Rows;
  size_t cell = 0;
  for (int b = 0; b < 256; ++b) {
    if (skipped(b)) continue;
    utf8Rows += Cp437Utf8[b];
    if (++cell % 80 == 0) utf8Rows += "\n";
  }
  EXPECT_EQ(WithoutColors(Export(list, ExportAnsiUtf8)), utf8Rows + Spaces(80 - tail) + "\nacd" + Spaces(77) + "\n");
  EXPECT_EQ(WithoutColors(Export(list, ExportAnsiCp437)), ansFile + "\r\nacd\r\n");
  EXPECT_EQ(HtmlText(Export(list, ExportHtml)), utf8Rows + "\nacd\n");
}

TEST(ExportTest, HtmlEscapesEveryByteAndNamesTheBoard) {
  const std::string list =
      "\r\n|09Complete Listing of Users on |15My <BBS>\r\n|14<script>&\"'\xc4\x01\r\n";
  const std::string page = Export(list, ExportHtml, "My <BBS>");
  EXPECT_NE(page.find("<title>My &#x3C;BBS&#x3E;</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<span class=\"f14\">&#x3C;script&#x3E;&#x26;&#x22;&#x27;&#x2500;&#x263A;</span>\n"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // The empty first row survives the line end the parser drops after <pre>.
  EXPECT_NE(page.find("<pre>\n\n<span class=\"f9\">Complete Listing"), std::string::npos) << page;

  // The title comes from the heading line when CONFIG.TG gave no name.
  ListSource source = {};
  std::strcpy(source.Shown, "LIST.MSG");
  uint8_t title[256];
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(list.data());
  size_t length = ChooseTitle(source, bytes, static_cast<int64_t>(list.size()), title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title), length), "My <BBS>");
  length = ChooseTitle(source, reinterpret_cast<const uint8_t*>("plain"), 5, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title), length), "LIST.MSG");
}

}  // namespace
