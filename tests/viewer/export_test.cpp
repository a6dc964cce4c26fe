// The writers to standard output, on small lists: the exact ANSI bytes in both
// forms, and the HTML page's escaping and title.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "viewer.h"

namespace {

ListLayout TheLayout;
OutputStream TheOutput;

std::string Export(const std::string& list, ExportForm form, const std::string& title = "T") {
  StartLayout(TheLayout, reinterpret_cast<const uint8_t*>(list.data()), static_cast<int64_t>(list.size()));
  FILE* file = std::tmpfile();
  TheOutput.Fd = fileno(file);
  TheOutput.Count = 0;
  TheOutput.Error = 0;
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

TEST(ExportTest, AnsiBytesInBothForms) {
  const std::string list = "|14Hi\r\n\r\nx\x1b|17 \r\n" + std::string(80, '-') + "\r\n";
  EXPECT_EQ(Export(list, ExportAnsiUtf8),
            ESC "[0;93;40mHi" ESC "[0m\n"
                "\n" ESC "[93;40mx\xe2\x86\x90" ESC "[93;44m " ESC "[0m\n" ESC "[93;44m" + std::string(80, '-') +
                ESC "[0m\n\n");
  // CP437 kept, ANSI.SYS colours, a control byte as '?', no line end after a full
  // row (its line end then leaves the empty row the caller's screen shows).
  EXPECT_EQ(Export(list, ExportAnsiCp437),
            ESC "[0;1;33;40mHi" ESC "[0m\r\n"
                "\r\n" ESC "[0;1;33;40mx?" ESC "[0;1;33;44m " ESC "[0m\r\n" ESC "[0;1;33;44m" +
                std::string(80, '-') + ESC "[0m\r\n");
  EXPECT_EQ(Export(std::string(), ExportAnsiUtf8), "");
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
