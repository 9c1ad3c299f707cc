/*
 * Holds the one shared counter from which SetLink numbers links.
 */
#include "htmlview/util/url_target.h"

int NextLinkId = 0;
