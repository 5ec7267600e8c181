// Resource ids shared by the program and its resource script.
#ifndef VORLENT_RESOURCE_H
#define VORLENT_RESOURCE_H

#define IDI_CONNECTED 256
#define IDI_DISCONNECTED 257

#endif
