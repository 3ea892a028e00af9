// Everything a plug-in sees of the platform.
#pragma once

#include "on_base.h"
#include "on_geometry.h"
#include "on_brep.h"
#include "on_finite.h"
#include "rhino_doc.h"
#include "rhino_app.h"
#include "rhino_display.h"
#include "rhino_get.h"
#include "rhino_geomops.h"
#include "rhino_fileio.h"
#include "rhino_files.h"
#include "rhino_guarded_read.h"
