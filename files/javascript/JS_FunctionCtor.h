#pragma once
// Function.prototype (toString, apply, call, bind) and the Function
// constructor, which makes nothing: there is no compiler at run time.

// Builds Function.prototype and the Function constructor; first step of the
// layer's initialisation.
void JS_InitFunction();
