// The settings' colour reads every text the store was written with as the
// colour it was read as before, and writes text that reads back unchanged.
#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "render/toolkit_colour.h"
#include "settings/colour_value.h"

namespace zonalis {

namespace {

using zonalis::ColourValue;

// Every colour the toolkit has a name for, so every name a saved setting
// can hold.
const char* const kToolkitNames[] = {
    "AQUAMARINE",
    "BLACK",
    "BLUE",
    "BLUE VIOLET",
    "BROWN",
    "CADET BLUE",
    "CORAL",
    "CORNFLOWER BLUE",
    "CYAN",
    "DARK GREEN",
    "DARK GREY",
    "DARK OLIVE GREEN",
    "DARK ORCHID",
    "DARK SLATE BLUE",
    "DARK SLATE GREY",
    "DARK TURQUOISE",
    "DIM GREY",
    "FIREBRICK",
    "FOREST GREEN",
    "GOLD",
    "GOLDENROD",
    "GREEN",
    "GREEN YELLOW",
    "GREY",
    "INDIAN RED",
    "KHAKI",
    "LIGHT BLUE",
    "LIGHT GREY",
    "LIGHT MAGENTA",
    "LIGHT STEEL BLUE",
    "LIME GREEN",
    "MAGENTA",
    "MAROON",
    "MEDIUM AQUAMARINE",
    "MEDIUM BLUE",
    "MEDIUM FOREST GREEN",
    "MEDIUM GOLDENROD",
    "MEDIUM GREY",
    "MEDIUM ORCHID",
    "MEDIUM SEA GREEN",
    "MEDIUM SLATE BLUE",
    "MEDIUM SPRING GREEN",
    "MEDIUM TURQUOISE",
    "MEDIUM VIOLET RED",
    "MIDNIGHT BLUE",
    "NAVY",
    "ORANGE",
    "ORANGE RED",
    "ORCHID",
    "PALE GREEN",
    "PINK",
    "PLUM",
    "PURPLE",
    "RED",
    "SALMON",
    "SEA GREEN",
    "SIENNA",
    "SKY BLUE",
    "SLATE BLUE",
    "SPRING GREEN",
    "STEEL BLUE",
    "TAN",
    "THISTLE",
    "TURQUOISE",
    "VIOLET",
    "VIOLET RED",
    "WHEAT",
    "WHITE",
    "YELLOW",
    "YELLOW GREEN",
};

// What the settings read a stored text as until now, if anything.
bool ToolkitReads(const wxString& text, ColourValue* colour) {
  wxColour c;
  if (!c.Set(text)) return false;
  *colour = ColourValue{c.Red(), c.Green(), c.Blue(), c.Alpha()};
  return true;
}

wxString ToolkitWrites(const ColourValue& colour) {
  return zonalis::ToWxColour(colour).GetAsString(wxC2S_NAME | wxC2S_CSS_SYNTAX);
}

// Every colour with a name, a few without, and some not opaque.
std::vector<ColourValue> SampleColours() {
  std::vector<ColourValue> colours;
  for (const char* name : kToolkitNames) {
    const wxColour c = wxTheColourDatabase->Find(name);
    colours.push_back({c.Red(), c.Green(), c.Blue(), 255});
  }
  for (ColourValue c : {ColourValue{0, 34, 255}, ColourValue{197, 22, 18}, ColourValue{1, 2, 3},
                        ColourValue{0, 128, 0}, ColourValue{254, 0, 0}, ColourValue{1, 2, 3, 0},
                        ColourValue{1, 2, 3, 128}, ColourValue{255, 255, 255, 254}})
    colours.push_back(c);
  return colours;
}

TEST(ColourValue, EveryWrittenTextReadsAsBefore) {
  // What the store holds today: the toolkit's text of any colour, the
  // defaults' hex texts, and texts typed in by hand.
  std::vector<wxString> texts;
  for (const ColourValue& c : SampleColours()) texts.push_back(ToolkitWrites(c));
  for (const char* name : kToolkitNames) {
    texts.push_back(name);
    texts.push_back(wxString(name).Lower());
  }
  for (const char* text : {"#0022ff",
                           "#C51612",
                           "#000000",
                           "#abc",
                           "#aaabbbccc",
                           "#aaaabbbbcccc",
                           "rgb(1, 2, 3)",
                           "RGB(1,2,3)",
                           "rgb( 1 , 2 , 3 )",
                           "rgb(300, -5, 3)",
                           "rgb(+1, 2, 3)",
                           "rgb(99999999999, 2, 3)",
                           "rgba(1, 2, 3, 0.5)",
                           "rgba(1, 2, 3, 1)",
                           "rgba(1,2,3,0)",
                           "RGBA(1, 2, 3, .25)",
                           "rgba(1, 2, 3, 2)",
                           "rgba(1, 2, 3, -1)",
                           "rgba(1, 2, 3, 1e-1)",
                           "gray",
                           "Dark Slate Gray",
                           "darkslategrey",
                           "DarkGrey",
                           "dark gray",
                           "Medium Gray",
                           "  red",
                           "grEy",
                           "Green"}) {
    texts.push_back(text);
  }
  for (const wxString& text : texts) {
    SCOPED_TRACE(text.utf8_string());
    ColourValue before, now;
    ASSERT_TRUE(ToolkitReads(text, &before));
    ASSERT_TRUE(ColourValue::FromText(text, &now));
    EXPECT_EQ(now, before);
  }
}

TEST(ColourValue, WhatIsWrittenReadsBackAndMatchesTheOldTextWhereThatDid) {
  for (const ColourValue& colour : SampleColours()) {
    const wxString text = colour.ToText();
    SCOPED_TRACE(text.utf8_string());
    ColourValue back;
    ASSERT_TRUE(ColourValue::FromText(text, &back));
    EXPECT_EQ(back, colour);
    // Where the old text gave the colour back, the text is the same; names
    // that read back as another colour ("green" for 0,255,0) are no longer
    // written.
    const wxString old = ToolkitWrites(colour);
    ColourValue oldBack;
    if (ToolkitReads(old, &oldBack) && oldBack == colour) {
      EXPECT_EQ(text, old);
    }
  }
  EXPECT_EQ((ColourValue{0, 34, 255}.ToText()), "rgb(0, 34, 255)");
  EXPECT_EQ((ColourValue{255, 0, 0}.ToText()), "red");
  EXPECT_EQ((ColourValue{0, 255, 0}.ToText()), "rgb(0, 255, 0)");
  EXPECT_EQ((ColourValue{1, 2, 3, 128}.ToText()), "rgba(1, 2, 3, 0.502)");
}

TEST(ColourValue, UnreadableTextsLeaveTheColourAlone) {
  for (const char* text :
       {"", "   ", "nonsense", "#", "#0022f", "#0022ffa", "#zzzzzz", "rgb(1, 2)", "rgba(1, 2, 3)",
        "rgbx(1, 2, 3)", "rgba(1, 2, 3, 0,5)", "transparent", "red\t", "#0022ff "}) {
    SCOPED_TRACE(text);
    ColourValue colour{9, 8, 7, 6};
    EXPECT_FALSE(ColourValue::FromText(text, &colour));
    EXPECT_EQ(colour, (ColourValue{9, 8, 7, 6}));
  }
}

}  // namespace

}  // namespace zonalis
