// Hiding the password given on the command line from the process list.
#pragma once

// Overwrites with 'x' the bytes of every value of the option "password" (short name "a") in
// argv, following the parser's syntax: "-a VALUE", "-aVALUE", "-a=VALUE", "-a:VALUE",
// "--password=VALUE", "--password:VALUE" and "--password VALUE", up to a "--" argument. The
// values of the other options are skipped the same way, so that no other argument is touched.
// The process list shows argv's memory, so this hides the password from other local users.
void HidePasswordValues(int argc, char** argv);

// main() hands its arguments over before wxWidgets copies them; HideProcessPassword() later
// works on that memory.
void RememberProcessArguments(int argc, char** argv);
void HideProcessPassword();
