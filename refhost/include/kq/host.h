// The reference host library, libkq_host.so: everything a program needs to
// convert TotalWord documents with the filter module libkq_tw.so.
//
//   kq::Module module;                       // libkq_tw.so beside libkq_host.so
//   auto file = kq::FdFile::open("letter.tw");
//   MySink sink;                             // a kq::Sink
//   kq::Document doc(module, *file, sink);
//   while (doc.read() == kq::ReadEnd::Stopped) {}
//
// kq/module.h      loading a module by path, its entry points
// kq/input_file.h  host files over a file descriptor or memory
// kq/sink.h        the output calls, one virtual function each
// kq/document.h    one open document: reading, bookmarks
// kq/error.h       the exception for a module that cannot be used
// kq/host_options.h  the read-buffer size the module asks the host for
#ifndef KQ_HOST_H
#define KQ_HOST_H

#include "kq/document.h"
#include "kq/error.h"
#include "kq/host_options.h"
#include "kq/input_file.h"
#include "kq/module.h"
#include "kq/sink.h"

#endif
