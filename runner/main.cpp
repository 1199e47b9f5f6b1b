#include "main.h"

int main(int argc, char **argv)
{
    return orvantaMain(argc, argv);
}
