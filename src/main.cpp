/*
 * Starts the program: the application object is made first, then ICProject::run drives it.
 */
#include "shell/ICProject.h"

int main(int argc, char **argv)
{
    ICApplication app(argc, argv);
    return ICProject::run();
}
