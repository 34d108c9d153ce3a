// The start without a Tavrel home: one question that says where Harvex
// looked and lets the user take Harvex's own prefix with the sample home,
// pick Tavrel's folder, or quit. The answer is remembered, so the next
// start opens on it without asking.
#pragma once

#include "TavrelHome.h"

#include <QString>

// Settles the home the window opens on: the one found (after making the
// sample home for a user without Wine), the remembered one, or the one the
// user chooses now. False when the user quits instead (or nobody can
// answer).
bool settleTavrelHome();

// The question of a start that found no home: where it looked and what
// each answer does.
QString firstStartQuestion(const TavrelHome::Lookup &lookup);
