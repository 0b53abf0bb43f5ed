#include "hostsim/scene.h"
