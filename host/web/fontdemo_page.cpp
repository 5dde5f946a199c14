// The font demo in a web page.
#include "fontdemo/fontdemo.h"
#include "host/web/web_host.h"

int main() { return RunWebPage({"fontdemo", "FONTDEMO", FontDemoMain}); }
