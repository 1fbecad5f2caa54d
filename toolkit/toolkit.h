#pragma once
// The toolkit's whole interface.

#include "toolkit/accessible.h"
#include "toolkit/app.h"
#include "toolkit/automation.h"
#include "toolkit/clipboard.h"
#include "toolkit/dialog.h"
#include "toolkit/draw.h"
#include "toolkit/files.h"
#include "toolkit/keys.h"
#include "toolkit/menu.h"
#include "toolkit/print.h"
#include "toolkit/string_list.h"
#include "toolkit/text_field.h"
#include "toolkit/types.h"
#include "toolkit/window.h"
