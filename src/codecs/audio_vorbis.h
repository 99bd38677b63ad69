// The Ogg Vorbis components in one include: the reader TVorbisIn and the encoder output TVorbisOut.
#pragma once

#include "codecs/vorbis_in.h"
#include "codecs/vorbis_out.h"
