// The Welcome dialog: the first page of the installer, with Next and Exit.
#pragma once

class TDialog;

TDialog* makeWelcomeDialog();
