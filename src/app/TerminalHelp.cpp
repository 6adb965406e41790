/*
 * Keeps the help for the slash commands in one table and serves it in two ways. Find answers
 * whether a command has a row, which the terminal front end asks for each command it registers,
 * and Text lays out the whole table for /help. Both read the same list, so a row added there is
 * known to the check and shown to the user at once. The table is separate from the registered
 * commands: a row documents a command but does not create it.
 */
#include "app/TerminalHelp.h"

#include <algorithm>

namespace lumi {

// Built on the first call and never changed afterwards, so references and pointers into it stay
// valid while the program runs normally. That is what lets Find hand out a pointer to a row.
const std::vector<TerminalHelp::Entry>& TerminalHelp::Commands() {
    // Each row is name, arguments, description. The name carries its slash, because it is compared
    // with the name given to AddCommand, and an empty middle string means that the command takes
    // no arguments. Rows are printed in this order, so related commands belong together. A line
    // break inside a description would split it into two tagged lines in /help, the second without
    // its command.
    static const std::vector<Entry> commands = {
        {"/help", "", "list these commands"},
        {"/play", "", "enter the house (waits for it when it is still loading)"},
        {"/good", "", "thumbs up for Lumi's last message (sent to the server)"},
        {"/bad", "", "thumbs down for Lumi's last message (sent to the server)"},
        {"/vars", "", "send the avatar variables (clothing, location, gem count) as a raw message"},
        {"/events", "", "post the queued client events to the server's event.php"},
        {"/cancel", "", "stop reconnecting after a failed post (the pending message is dropped)"},
        {"/walk", "X Z", "in the house: Lumi walks to the floor point (X, Z), or as near as she can get"},
        {"/running", "", "in the house: one [event] running NAME STAGE line per running house event"},
        {"/yoga", "", "in the house: stop every event and start her yoga (the action bar is left as it is)"},
        {"/dance", "1|2|3|hiphop", "in the house: stop every event and start that dance (3 is her stretch)"},
        {"/stopall", "", "in the house: stop every running house event"},
        {"/tap", "X Y", "press and release at (X, Y) on the 1280x720 screen, on consecutive frames"},
        {"/swipe", "X1 Y1 X2 Y2 [X3 Y3 ...] [MS]",
         "a finger along the path over MS ms (300); an odd count ends with MS"},
        {"/pinch", "SCALE", "two fingers around the centre spread or close by SCALE over 300 ms"},
        {"/press", "NAME", "tap that visible, interactable button or toggle (object name or label)"},
        {"/screen", "", "one [screen] KIND NAME X Y W H \"TEXT\" line per visible widget, in drawing order"},
        {"/locate", "NAME", "[locate] NAME X Y W H: the screen box of that object's meshes"},
        {"/screenshot", "PATH", "write the current frame as a 1280x720 PNG: [screenshot] PATH 1280 720"},
        {"/menu", "", "[menu] screen NAME frozen true|false: the screen in front and whether the house is frozen"},
        {"/footer", "BUTTON", "in the house: press a footer button (chat, home, shop, settings, puzzle, link-puzzle, share)"},
        {"/close", "", "close the panel in front (the daily bonus while it shows); the footer comes back"},
        {"/page", "NAME N", "turn the paged view NAME (such as HowtoPlay) to page N, counting from 0"},
        {"/settings", "", "open the settings (the panel in the house, the dialog in the menu); print [settings] KEY VALUE..."},
        {"/set", "KEY VALUE", "store one setting (a key /settings prints, or server URL); a bad one is refused"},
        {"/sound", "on|off", "speech and effects on or off (both sound keys are written)"},
        {"/music", "on|off | play TYPE", "music on or off, or ask for a track (Menu, Main_0, Main_1, Main_2, None)"},
        {"/notifications", "on|off", "notifications on or off"},
        {"/mic", "on|off", "allow or refuse the microphone (answers the start-up question)"},
        {"/dialog", "TYPE [MODE] | close | yes|no|ok",
         "show a dialog (DialogType and DialogShow names), close the front one, or press its button"},
        {"/dialogs", "", "[dialog] front NAME stack NAME...: the dialogs open now"},
        {"/puzzle", "[words|link]",
         "in the house: open the word puzzle on the column (words) or crossword (link) board"},
        {"/level", "", "the puzzle's level: letters, words found, extra words, reward, then each line of the grid"},
        {"/word", "WORD", "spell WORD on the puzzle's wheel, as a swipe would"},
        {"/hint", "", "open one letter of the puzzle for gems"},
        {"/pick", "[LINE INDEX]", "buy the pick box (link board), then open box INDEX of line LINE (both from 1)"},
        {"/board", "", "play the same level on the other board"},
        {"/shuffle", "", "mix the letters of the wheel"},
        {"/next", "", "after a solved level: the next one (as the win dialog's Next)"},
        {"/extra", "[claim]", "the extra words found towards a claim; claim pays them once enough are found"},
        {"/wardrobe", "[tops|bottoms|shoes|accessories|hair|packs|close]",
         "in the house: open the wardrobe on that panel (one [wardrobe] item line per row), or close it"},
        {"/try", "ID", "in the wardrobe: try the item on (the row's first tap)"},
        {"/buy", "ID", "in the wardrobe: buy the item with gems (the row's second tap; tries it on first if needed)"},
        {"/select", "ID", "in the wardrobe: wear an owned item"},
        {"/deselect", "ID", "in the wardrobe: take an item off"},
        {"/outfit", "", "[outfit] wearing ID ...: what Lumi has on, in catalogue order (tried items included)"},
        {"/region", "head|top|hand|bottom|foot", "in the wardrobe: zoom onto that part of her; again zooms back out"},
        {"/balance", "", "[balance] N: the gems stored"},
        {"/packs", "", "the gem packs: [packs] ID GEMS PRICE \"TITLE\""},
        {"/buypack", "ID", "buy a gem pack through the sandbox store ([purchase] lines follow)"},
        {"/store", "answer MODE|approve|decline|refund TX|restore|list",
         "drive the sandbox store: how it answers, settle the oldest pending request, refund, restore, list"},
        {"/bonus", "", "what the daily bonus offers now, or when the next gift comes"},
        {"/claim", "", "claim the daily bonus's gift"},
        {"/guide", "TYPE", "show a tip overlay (SwitchBalls, TipSkipBall, TipSwitchBalls); again marks it done"},
        {"/clock", "[OFFSET]", "[clock] LOCAL-TIME; with OFFSET (25h, -1d, 1d2h30m) the app's clock runs that far ahead"},
        {"/listen", "", "the microphone button: listen for one sentence and send it (again: stop listening)"},
        {"/quality", "0|1|2|auto", "choose and store the graphics quality: [render] quality N"},
        {"/objects", "", "in the house: [object] NAME KIND X Y Z SX SY per object with a collider, then [object] end"},
        {"/camera", "[VIEW]", "in the house: the camera's targets, or move it to a view (home and the others)"},
        {"/bugs", "", "in the house: [bug] today N of CAP since TIME, alive K"},
        {"/login", "", "sign in through the browser: [social] open URL, then [social] signed in as NAME"},
        {"/logout", "", "sign out (the tokens are revoked and deleted): [social] signed out"},
        {"/profile", "", "[social] profile NAME picture WxH [age ...], or [social] not signed in"},
        {"/share", "", "post the house's current frame (signing in first when needed): [share] uploaded URL"},
        {"/quit", "", "quit (end of input quits too, once pending replies have arrived)"},
    };
    return commands;
}

// Compares the whole name, case and slash included: "/walk" finds its row, while "walk" and
// "/Walk" give null. Arguments must be cut off before the call, since "/walk 1 2" would not match
// either.
const TerminalHelp::Entry* TerminalHelp::Find(std::string_view name) {
    const auto& commands = Commands();
    auto found = std::find_if(commands.begin(), commands.end(), [&](const Entry& e) { return e.name == name; });
    // The end iterator refers to no row, so it is turned into null before anything is
    // dereferenced.
    return found == commands.end() ? nullptr : &*found;
}

// Makes two passes, because the padding of the first row already depends on the longest one. Every
// row ends with a line break, the last included, and the loop behind /help depends on that to
// stop.
std::string TerminalHelp::Text() {
    std::size_t width = 0;
    // The widest row is /wardrobe with 9 + 1 + 49 = 59 characters. The 1 for the separating space
    // is counted even without arguments, so "/help" counts as 6; this could only widen the column,
    // never make it too narrow. Sizes are in bytes, which match screen columns as long as names
    // and arguments are plain ASCII.
    for (const Entry& e : Commands()) width = std::max(width, e.name.size() + 1 + e.usage.size());
    std::string text;
    for (const Entry& e : Commands()) {
        std::string head = std::string(e.name);
        // The space is added only with arguments, so a bare command has no stray blank counted in
        // its head.
        if (!e.usage.empty()) head.append(" ").append(e.usage);
        // With width 59 the gap is 61 minus the head: "/tap X Y" has 8 characters and gets 53
        // spaces, "/help" has 5 and gets 56. Both descriptions then start after 2 + 61 = 63
        // characters. The widest row still keeps 2 spaces. The subtraction is unsigned and must
        // not go below zero, which holds because width was taken over these same rows; a change to
        // how the head is built needs the same change in the width loop.
        text.append("  ").append(head).append(width + 2 - head.size(), ' ').append(e.what).append("\n");
    }
    return text;
}

}  // namespace lumi
