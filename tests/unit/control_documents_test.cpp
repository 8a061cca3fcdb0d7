// Every document that lists the controls lists them as the game's own table does (controls.hpp):
// each one's block of controls, written out here in that document's form from the table, must
// stand in the document line for line. A difference names the document and the line.
#include "platform/sdl/controls.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace druvel::platform {
namespace {

using Lines = std::vector<std::string>;

Lines split_lines(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string capitalized(std::string_view text)
{
    std::string out(text);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// The README's table, and the blank line after it.
Lines readme_table()
{
    Lines lines{"| action | keyboard or mouse | game controller |", "|---|---|---|"};
    for (const Control& control : controls) {
        const std::string controller =
            control.controller.empty() ? "" : " " + std::string(control.controller);
        lines.push_back("| " + std::string(control.action) + " | " + keyboard_or_mouse(control) + " |" +
                        controller + " |");
    }
    lines.push_back("");
    return lines;
}

// The manual page's section, each action a tagged paragraph, and the paragraph after it.
Lines manual_section()
{
    Lines lines{".SH CONTROLS"};
    for (const Control& control : controls) {
        lines.insert(lines.end(), {".TP", std::string(control.action), keyboard_or_mouse(control)});
        if (!control.controller.empty())
            lines.insert(lines.end(), {".br", "with a game controller: " + std::string(control.controller)});
        if (!control.touch.empty())
            lines.insert(lines.end(), {".br", "by touch, on the web page: " + std::string(control.touch)});
    }
    lines.push_back(".PP");
    return lines;
}

// What --help prints, and the blank line after it.
Lines windows_text()
{
    Lines lines = split_lines(controls_text());
    lines.push_back("");
    return lines;
}

// The web page's line under the game: what the game in a browser has, by touch too.
Lines web_line()
{
    std::string line = " ";
    for (const Control& control : controls) {
        if (!control.in_browser) continue;
        line += " " + capitalized(control.action) + ": " + keyboard_or_mouse(control);
        if (!control.touch.empty()) line += "; by touch, " + std::string(control.touch);
        line += " ·";
    }
    line += " A game controller works too";
    return {"<p class=\"controls\">", line, "</p>"};
}

// The kinds of input AppStream knows that the controls use: the keyboard and the mouse are
// recommended, a game controller and a touch screen (on the web page) are supported.
Lines metainfo_controls()
{
    bool keys = false;
    bool mouse = false;
    bool controller = false;
    bool touch = false;
    for (const Control& control : controls) {
        keys = keys || !control.keys.empty();
        mouse = mouse || !control.mouse.empty();
        controller = controller || !control.controller.empty();
        touch = touch || !control.touch.empty();
    }
    Lines lines{"  <recommends>"};
    if (keys) lines.push_back("    <control>keyboard</control>");
    if (mouse) lines.push_back("    <control>pointing</control>");
    lines.push_back("  </recommends>");
    if (controller || touch) {
        lines.push_back("  <supports>");
        if (controller) lines.push_back("    <control>gamepad</control>");
        if (touch) lines.push_back("    <control>touch</control>");
        lines.push_back("  </supports>");
    }
    return lines;
}

// Where `block` stands in the document `path` (relative to the source tree), line for line from
// its first line on; or what differs, naming the document and the line.
testing::AssertionResult holds_block(const std::string& path, const Lines& block)
{
    std::ifstream file(std::string(DRUVEL_SOURCE_DIR) + "/" + path);
    if (!file) return testing::AssertionFailure() << "cannot read " << path;
    std::stringstream text;
    text << file.rdbuf();
    const Lines lines = split_lines(text.str());
    std::size_t start = 0;
    while (start < lines.size() && lines[start] != block.front())
        ++start;
    if (start == lines.size())
        return testing::AssertionFailure()
               << path << " has no line \"" << block.front() << "\", where its controls must begin";
    for (std::size_t i = 1; i < block.size(); ++i) {
        const std::size_t at = start + i;
        const std::string seen = at < lines.size() ? lines[at] : "(the end of the file)";
        if (seen != block[i])
            return testing::AssertionFailure()
                   << path << ", line " << at + 1 << ", reads\n    \"" << seen
                   << "\"\nwhere the game's controls give\n    \"" << block[i] << "\"";
    }
    return testing::AssertionSuccess();
}

TEST(ControlDocuments, EveryDocumentListsTheGamesControls)
{
    const struct {
        std::string path;
        Lines block;
    } documents[] = {
        {"README.md", readme_table()},
        {"packaging/linux/druvel.6.in", manual_section()},
        {"packaging/windows/README.txt", windows_text()},
        {"packaging/web/index.html", web_line()},
        {"packaging/linux/druvel.metainfo.xml.in", metainfo_controls()},
    };
    for (const auto& document : documents)
        EXPECT_TRUE(holds_block(document.path, document.block));
}

TEST(ControlDocuments, HelpFitsATerminal)
{
    for (const std::string& line : split_lines(controls_text()))
        EXPECT_LE(line.size(), 80u) << line;
}

} // namespace
} // namespace druvel::platform
