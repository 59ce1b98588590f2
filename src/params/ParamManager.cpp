#include "params/ParamManager.h"

ParamManager::ParamManager (int numParams) : ParamList (numParams) {}

ParamManager::~ParamManager() = default;
