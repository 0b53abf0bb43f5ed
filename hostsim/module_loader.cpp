// Simulated host: filled in by the core of the simulated Modeler.
