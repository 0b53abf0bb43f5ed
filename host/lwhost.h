/* Every host declaration the module uses. */
#ifndef HOST_LWHOST_H
#define HOST_LWHOST_H

#include "lwtypes.h"
#include "lwserver.h"
#include "lwmessages.h"
#include "lwstatequery.h"
#include "lwmeshinfo.h"
#include "lwobjimp.h"
#include "lwdyna.h"
#include "lwmeshedit.h"
#include "lwfilereq.h"
#include "lwpanel.h"
#include "lwsurf.h"
#include "lwtxtr.h"
#include "lwimage.h"

#endif
