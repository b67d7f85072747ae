// Plays one event sound through the app's player in a process of its own, so each case gets a
// fresh sound library and its own ALSA configuration. Says "played" once play() has returned,
// then keeps playing until its standard input closes.
#include "canberrasoundplayer.h"

#include <QString>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    CanberraSoundPlayer player;
    player.play(QString::fromLocal8Bit(argv[1]));
    std::fputs("played\n", stdout);
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
