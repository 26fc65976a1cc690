#pragma once
// The interaction group's built-ins that talk to the player through dialogs
// (messages, questions, text input, file dialogs, errors, their asynchronous
// forms), the splash and display settings, the message-setting stubs and the
// high-score built-ins.

// Registers them in their fixed order; InitInteractionFunctions calls it first.
// Takes the dialog caption from the window's caption at that moment.
void Interaction_RegisterDialogs();
