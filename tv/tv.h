// Everything a program built on the framework includes.
#pragma once

#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/event_queue.h"
#include "tv/frame.h"
#include "tv/input_line.h"
#include "tv/label.h"
#include "tv/message_box.h"
#include "tv/program.h"
#include "tv/screen.h"
#include "tv/static_text.h"
#include "tv/validator.h"
#include "tv/window.h"
