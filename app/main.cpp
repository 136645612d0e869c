#include "app/hvx5170util_app.h"

int main(int argc, char** argv)
{
    theApp.InitInstance(argc, argv);
    return theApp.ExitInstance();
}
