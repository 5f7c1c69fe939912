#pragma once
// The words the room's text and its page share.
#include <string>

#include "room/message_parse.h"

// "listed 2, worked 2, exit 161".
std::string ClosingWords(const ClosingFields& closing);
// "2 of 3": a message's place in its run.
std::string PlaceWords(int number, int total);
// "message 2 of 3 missing"; the last, "closing message (3 of 3) missing".
std::string MissingWords(int number, int total);
// "1 earlier run", "2 earlier runs".
std::string EarlierRunsWords(int runs);
// "enabled -> disabled" from before and after, "was enabled" from before
// alone, the state of a survey ("enabled"), or empty.
std::string StateWords(const DriveFields& drive);
