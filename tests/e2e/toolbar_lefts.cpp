// Prints each toolbar button's command name and left edge in twips, one a line,
// so that the end-to-end script clicks the buttons where the program puts them.
#include "main_window/toolbar.h"

#include <cstdio>

int main() {
    for (const main_window::ToolbarButton& button : main_window::toolbar)
        std::printf("%s %g\n", button.name, double(button.left));
    return 0;
}
