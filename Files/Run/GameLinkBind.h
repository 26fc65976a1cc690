#pragma once
// Binding the compiled game's link record (GameLink.h) to the loaded
// container's tables: variables, built-in functions, scripts and object events.
// It reads the records of every lower floor, so it sits with the container's
// passes that call it.

// Binding before the chunk walk: variable tables, own variable names,
// built-in variable ids.
void GameLink_BindBeforeWalk();
// Binding after the walk: every variable id and built-in index by name. A
// built-in name that names no function refuses the container
// (GameData_BindFailure: "Unable to find function %s").
void GameLink_BindAfterWalk();

// A container that the player named is bound to the compiled game the runner
// holds only when it was made for it: with this on, the walk's binding also
// checks that every script's and object event's code record names the
// compiled function of its name (GameLinkNames.h), and refuses the container
// with "The game file needs its compiled game: ..." otherwise.
void GameLink_RequireAgreement(bool on);
