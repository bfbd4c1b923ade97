#ifndef MURENDERER_H
#define MURENDERER_H

#include "docview/kit/mupdfkit.h"

namespace mukit {

// A renderer over one document: the screen it shows, its viewport, matrix,
// paging mode, font size, history and highlights.
dpdoc::Renderer *newRenderer(std::shared_ptr<DocCore> core, dpdoc::RendererClient *client);

} // namespace mukit

#endif
