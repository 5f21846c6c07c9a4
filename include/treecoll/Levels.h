//===- treecoll/Levels.h - part of unit Treecoll (include Treecoll.h) -*- C++ -*-===//
#pragma once
