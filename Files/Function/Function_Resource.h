#pragma once
// The "Resource.." group of built-in functions.
void InitResourceFunctions();
