#pragma once

/** Installs the product editor as the editor of every product processor
    (VantrellLabsBrevastoCEAudioProcessor::createEditor). The factory's object
    also installs it when the program starts; installing again changes nothing. */
void installProductEditorFactory();
