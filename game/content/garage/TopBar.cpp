/*
 * Lays out the top of the garage screen: the player's name at the left, money and gold at the
 * right. Both amounts start as "0" and are kept in the garage script; the name starts empty and is
 * left to be found by its object name.
 */
#include "engine/core/Engine.h"
#include "game/content/Style.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace GarageParts {

void BuildTopBar(Engine& e, Transform* canvas, garageScript& g) {
    // A name of sixteen wide letters still fits on one line before the money.
    Text* name = Label(e, canvas, "PlayerNameTopText", Style::At(0, 1, 40, -30, 700, 80), "",
                       Style::labelSize, Style::text, Text::Align::Left);
    name->bestFit = true;
    name->minFontSize = 24;
    // Placed from the right edge: the icon ends at -560 and its amount, 290 wide, starts at -540.
    Icon(e, canvas, "MoneyIcon", Style::At(1, 1, -560, -40, 60, 60), "money");
    g.playerMoneyText = Label(e, canvas, "playerMoneyText", Style::At(1, 1, -250, -30, 290, 80),
                              "0", Style::labelSize, Style::text, Text::Align::Left);
    g.playerMoneyText->bold = true;
    Icon(e, canvas, "GoldIcon", Style::At(1, 1, -210, -40, 60, 60), "gold");
    g.playerGoldText = Label(e, canvas, "playerGoldText", Style::At(1, 1, -40, -30, 150, 80), "0",
                             Style::labelSize, Style::gold, Text::Align::Left);
    g.playerGoldText->bold = true;
}

}  // namespace GarageParts
