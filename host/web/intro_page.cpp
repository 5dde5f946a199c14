// The intro in a web page.
#include "host/web/web_host.h"
#include "intro/intro.h"

int main() { return RunWebPage({"intro", "INTRO", IntroMain}); }
