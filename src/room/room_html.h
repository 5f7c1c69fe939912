#pragma once
// The room's report as one static HTML page, for people who would rather
// look than read: the same parts as the text, as tables, coloured by how
// each drive and run went. It stands alone: the style is inside, there is
// no script and nothing to fetch, so it reads offline and from a stick.
// Every text from the files is escaped as the text report escapes it, then
// as HTML: a drive whose model is "<script>" shows those eight characters.
#include <string>
#include <string_view>

#include "room/room_report.h"

std::string RoomHtml(const RoomReport& report);

// text as HTML character data: EscapedText's escapes, then & < > " ' as
// entities.
std::string HtmlText(std::string_view text);
